/*
 * Renders the echo's settings one at a time and appends each result to the output, so only one
 * render is held in memory; nothing in the file marks where one ends and the next begins.
 */
#include "tools/echo/EchoGoldenRenders.h"

#include <cstdio>
#include <memory>

// Writes the echo's reference renders, setting after setting, as native 32-bit floats.
//   EchoGoldenRenderer <output file>
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: EchoGoldenRenderer <output file>\n");
        return 2;
    }

    // Closes the file on each return path; unique_ptr skips the deleter when fopen returned null.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(argv[1], "wb"), std::fclose);
    if (file == nullptr)
    {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }

    for (int setting = 0; setting < echogolden::numSettings; ++setting)
    {
        const auto samples = echogolden::render(setting);
        if (std::fwrite(samples.data(), sizeof(float), samples.size(), file.get()) != samples.size())
        {
            std::fprintf(stderr, "cannot write %s\n", argv[1]);
            return 1;
        }
    }
    return 0;
}

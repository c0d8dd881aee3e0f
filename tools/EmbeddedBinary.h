#pragma once

#include <cstdint>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

/** Writes generated data for the program: the bytes to a binary file, and a C++ source that
    assembles that file into read-only data under a C symbol (16-byte aligned), followed by the
    given C++ code. The source carries a digest of the bytes, so compiler caches that see only
    the source still notice new data.
*/
inline void writeEmbeddedBinary(const std::string& binaryPath, const std::string& sourcePath,
                                const std::string& symbol, const std::vector<uint8_t>& bytes,
                                const std::string& code)
{
    {
        std::ofstream binary(binaryPath, std::ios::binary | std::ios::trunc);
        binary.write(reinterpret_cast<const char*>(bytes.data()),
                     static_cast<std::streamsize>(bytes.size()));

        if (!binary.flush())
            throw std::runtime_error("cannot write " + binaryPath);
    }

    uint64_t digest = 0xcbf29ce484222325ull; // FNV-1a

    for (auto byte : bytes)
        digest = (digest ^ byte) * 0x100000001b3ull;

    std::ostringstream source;
    source << "// Generated at build time; do not edit.\n"
           << "// clang-format off\n"
           << "asm(\".section .rodata\\n\"\n"
           << "    \".balign 16\\n\"\n"
           << "    \".globl " << symbol << "\\n\"\n"
           << "    \".hidden " << symbol << "\\n\"\n"
           << "    \".type " << symbol << ", @object\\n\"\n"
           << "    \"" << symbol << ":\\n\"\n"
           << "    \".incbin \\\"" << binaryPath << "\\\"\\n\"\n"
           << "    \".size " << symbol << ", " << bytes.size() << "\\n\"\n"
           << "    \"# digest " << std::hex << std::setw(16) << std::setfill('0') << digest
           << std::dec << "\\n\"\n"
           << "    \".previous\\n\");\n"
           << "// clang-format on\n\n"
           << code;

    std::ofstream out(sourcePath, std::ios::trunc);
    out << source.str();

    if (!out.flush())
        throw std::runtime_error("cannot write " + sourcePath);
}

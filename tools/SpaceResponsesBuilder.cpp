// Builds the stored impulse responses of the spaces: synthetic rooms and plates, encoded in the
// library's lossless format, as a binary block and a C++ source that compiles it into the DSP
// library with its table of entries.
//
//   SpaceResponsesBuilder <block.bin> <SpaceResponses.cpp>

#include "EmbeddedBinary.h"
#include "impulse/ImpulseResponseEncoder.h"
#include "impulse/SyntheticSpace.h"

#include <cstring>
#include <exception>
#include <iostream>
#include <sstream>

namespace
{
// Samples per channel at 44100 Hz: the short ones rooms, the long ones plates.
constexpr int responseLengths[] = {
    8378, 5956, 8891,   8091,  6834,   9102,  9529,   9755,   7114,   7225,  7463,   8360,  6987,
    4677, 4377, 176401, 99831, 176401, 14314, 264600, 321087, 174597, 97020, 176400, 123480};
// One second at 44100 Hz. The lengths above lie well clear of it: the longest room has 14314
// samples, the shortest plate 97020.
constexpr int shortestPlate = 44100;
// Each response adds its index to this, so the two plates of 176401 samples at indexes 15 and 17
// still get different seeds, 0x5ace0010 and 0x5ace0012. Reordering the lengths therefore changes
// the seeds as well.
constexpr uint64_t firstSeed = 0x5ace0001;
constexpr const char* symbol = "zelSpaceResponseWords";

// Offsets, sizes and the total are counted in 32-bit words, not bytes, because the generated code
// hands out a uint32_t pointer to index with them.
std::string tableCode(const std::vector<std::pair<size_t, size_t>>& entries, size_t totalWords)
{
    std::ostringstream code;
    code << "#include \"dsp/codec/SpaceResponses.h\"\n\n"
         << "#include <algorithm>\n#include <cassert>\n\n"
         << "extern \"C\" __attribute__((visibility(\"hidden\"))) const uint32_t " << symbol
         << "[];\n\n"
         << "namespace spaceResponses\n{\nnamespace\n{\n"
         << "constexpr size_t totalWords = " << totalWords << ";\n"
         << "constexpr Entry entries[numResponses] = {\n";

    for (const auto& [offset, size] : entries)
        code << "    {" << offset << "u, " << size << "u},\n";

    code << "};\n} // namespace\n\n"
         << "const uint32_t* getWords() noexcept\n{\n    return " << symbol << ";\n}\n\n"
         << "size_t getNumWords() noexcept\n{\n    return totalWords;\n}\n\n"
         << "Entry getEntry(int index) noexcept\n{\n"
         << "    assert(index >= 0 && index < numResponses);\n"
         << "    return entries[std::clamp(index, 0, numResponses - 1)];\n}\n"
         << "} // namespace spaceResponses\n";
    return code.str();
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: SpaceResponsesBuilder <block.bin> <SpaceResponses.cpp>\n";
        return 2;
    }

    // The generated array takes its size from numResponses, so a list that became too short here
    // would still compile there, with no data behind its last entries.
    static_assert(std::size(responseLengths) == 25);

    try
    {
        std::vector<uint32_t> block;
        std::vector<std::pair<size_t, size_t>> entries;

        for (size_t index = 0; index < std::size(responseLengths); ++index)
        {
            SyntheticSpace::Design design;
            design.numSamples = responseLengths[index];
            design.kind = design.numSamples >= shortestPlate ? SyntheticSpace::Kind::plate
                                                             : SyntheticSpace::Kind::room;
            design.seed = firstSeed + index;

            std::vector<float> left, right;
            SyntheticSpace::render(design, left, right);

            std::vector<int32_t> leftInt, rightInt;
            ImpulseResponseEncoder::quantiseStereo(left, right, leftInt, rightInt);
            const auto words = ImpulseResponseEncoder::encodeStereo(leftInt, rightInt);

            // The offset must be read before the words are appended. If the first response took
            // 3000 words, its entry would be {0, 3000} and the second would start at 3000.
            entries.emplace_back(block.size(), words.size());
            block.insert(block.end(), words.begin(), words.end());
        }

        // The words are copied in the byte order of the machine running this tool, and the library
        // reads them back as uint32_t, so both must use the same order.
        std::vector<uint8_t> bytes(block.size() * sizeof(uint32_t));
        std::memcpy(bytes.data(), block.data(), bytes.size());
        writeEmbeddedBinary(argv[1], argv[2], symbol, bytes, tableCode(entries, block.size()));
    }
    catch (const std::exception& e)
    {
        std::cerr << "SpaceResponsesBuilder: " << e.what() << "\n";
        return 1;
    }

    return 0;
}

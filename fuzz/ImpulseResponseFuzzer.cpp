// Stored impulse responses: the bytes as little-endian words of one response. Whatever the
// structure check accepts must decode or be refused without reading past the words, and what
// decodes must be finite.
#include "FuzzSupport.h"

#include "dsp/codec/ImpulseResponseDecoder.h"

#include <cmath>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly the whole words, so that the sanitizer sees any read past them.
    std::vector<uint32_t> words(size / sizeof(uint32_t));

    if (!words.empty())
        std::memcpy(words.data(), data, words.size() * sizeof(uint32_t));

    const auto n = getImpulseResponseLength(words.data(), words.size());

    if (n < 0)
        return 0;

    // Every frame takes at least one word, so a count the structure check accepts is bounded
    // by the input.
    zelfuzz::require(static_cast<size_t>(n) <= words.size() * 512);

    std::vector<float> first(static_cast<size_t>(n)), second(static_cast<size_t>(n));

    if (decodeImpulseResponse(first.data(), second.data(), words.data(), words.size()))
        for (size_t i = 0; i < first.size(); ++i)
            zelfuzz::require(std::isfinite(first[i]) && std::isfinite(second[i]));

    return 0;
}

#pragma once

#include <cstddef>
#include <cstdint>

/** The built-in impulse responses of the spaces: two-channel responses at 44100 Hz in the format
    of decodeImpulseResponse, back to back in one block of constant words. Generated at build
    time; read-only, so any thread may read them.
*/
namespace spaceResponses
{
constexpr int numResponses = 25;

/** Where one response lies in the block, counted in 32-bit words. */
struct Entry
{
    uint32_t offset;
    uint32_t numWords;
};

/** The whole block. */
const uint32_t* getWords() noexcept;

/** The block's size in words. */
size_t getNumWords() noexcept;

/** Response index's place in the block (index 0 .. numResponses - 1). */
Entry getEntry(int index) noexcept;
} // namespace spaceResponses

/*
 * Holds the permutation and counters of an RC4 keystream: the constructor stores the key so that
 * schedule can start the stream over, and process XORs it into the data.
 */
#include "framework/ui/resources/RC4Cipher.h"

#include <utility>

namespace kp
{
RC4Cipher::RC4Cipher(const juce::uint8* keyToUse, size_t length, int periodBytes)
    : period(periodBytes), key(length), keyLength(length)
{
    jassert(keyToUse != nullptr && length > 0);
    jassert(periodBytes >= 0);

    if (length > 0)
        std::memcpy(key.get(), keyToUse, length);

    schedule();
}

void RC4Cipher::schedule() noexcept
{
    for (int n = 0; n < 256; ++n)
        S[n] = (juce::uint8)n;

    j = 0;

    for (int n = 0; n < 256; ++n)
    {
        // A short key repeats: with 16 bytes, n = 16 takes key[0] again.
        const int keyByte = keyLength > 0 ? key[(size_t)n % keyLength] : 0;
        j = (j + S[n] + keyByte) & 0xff;
        std::swap(S[n], S[j]);
    }

    i = 0;
    j = 0;
    count = 0;
}

void RC4Cipher::process(juce::uint8* data, size_t length) noexcept
{
    for (size_t n = 0; n < length; ++n)
    {
        i = (i + 1) & 0xff;
        j = (j + S[i]) & 0xff;
        std::swap(S[i], S[j]);
        const auto k = S[(S[i] + S[j]) & 0xff];

        ++count;

        // With a period of 4, schedule resets count after byte 4 and byte 5 starts the keystream
        // afresh.
        if (period > 0 && count % (juce::uint32)period == 0)
            schedule();

        data[n] ^= k;
    }
}
} // namespace kp

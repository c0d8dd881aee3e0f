#pragma once

#include <juce_core/juce_core.h>

namespace kp
{
/** The RC4 stream cipher with an optional periodic re-key.

    With a period of 0 this is plain RC4. With a period p > 0 the key schedule runs again
    after every p bytes; the byte at which that happens still takes its keystream byte from
    before the re-key. Enciphering and deciphering are the same operation.

    Not thread-safe: one keystream, used by one thread at a time.
*/
class RC4Cipher
{
public:
    /** Copies the key (keyLength bytes, at least one) and runs the key schedule.
        @param periodBytes  re-key period in bytes; 0 turns re-keying off
    */
    RC4Cipher(const juce::uint8* key, size_t keyLength, int periodBytes);

    /** Enciphers or deciphers the buffer in place, continuing the keystream across calls. */
    void process(juce::uint8* data, size_t length) noexcept;

private:
    void schedule() noexcept;

    juce::uint8 S[256];
    int i = 0, j = 0;
    juce::uint32 count = 0;
    int period = 0;
    juce::HeapBlock<juce::uint8> key;
    size_t keyLength = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RC4Cipher)
};
} // namespace kp

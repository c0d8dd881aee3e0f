/*
 * Checks the stream cipher against known outputs, with and without re-keying, and checks that its
 * state runs on from call to call. The cipher combines the data with a keystream by XOR, so the
 * same operation enciphers and deciphers. The process() helper builds a new cipher each time and
 * so starts at the beginning of the keystream, while the test of continuation keeps one cipher for
 * several calls.
 */
#include "framework/ui/resources/RC4Cipher.h"

#include <gtest/gtest.h>

namespace
{
struct CipherCase
{
    const char* key;
    // Bytes after which the keystream restarts; 0 means that it never does.
    int periodBytes;
    juce::MemoryBlock input;
    const char* expectedHex;
};

// GoogleTest finds this by its name and argument type; without it a failing case would be printed
// as raw bytes.
void PrintTo(const CipherCase& c, std::ostream* os)
{
    *os << "key " << c.key << ", period " << c.periodBytes;
}

juce::MemoryBlock textBlock(const char* text)
{
    // The terminating zero isn't part of the data.
    return {text, std::strlen(text)};
}

// The cipher works in place, so data is taken by value and the caller's block stays as it was.
juce::MemoryBlock process(const char* key, int periodBytes, juce::MemoryBlock data)
{
    kp::RC4Cipher cipher(reinterpret_cast<const juce::uint8*>(key), std::strlen(key), periodBytes);
    cipher.process(static_cast<juce::uint8*>(data.getData()), data.getSize());
    return data;
}

juce::String hex(const juce::MemoryBlock& data)
{
    return juce::String::toHexString(data.getData(), (int)data.getSize(), 0);
}

class RC4CipherVectors : public ::testing::TestWithParam<CipherCase>
{
};

TEST_P(RC4CipherVectors, ProducesThePublishedOutput)
{
    const auto& c = GetParam();
    EXPECT_EQ(hex(process(c.key, c.periodBytes, c.input)), c.expectedHex);
}

// Zero bytes as input show the keystream itself, eb 9f 77 for "Key". With it the first vector can
// be followed by hand: "Pla" is 50 6c 61, and XOR gives bb f3 16.
INSTANTIATE_TEST_SUITE_P(
    RC4Cipher, RC4CipherVectors,
    ::testing::Values(CipherCase{"Key", 0, textBlock("Plaintext"), "bbf316e8d940af0ad3"},
                      CipherCase{"Wiki", 0, textBlock("pedia"), "1021bf0420"},
                      CipherCase{"Secret", 0, textBlock("Attack at dawn"),
                                 "45a01f645fc35b383552544b9bf5"},
                      // The re-key after every third byte restarts the keystream.
                      CipherCase{"Key", 3, juce::MemoryBlock(6, true), "eb9f77eb9f77"}));

TEST(RC4Cipher, KeystreamContinuesAcrossCalls)
{
    juce::MemoryBlock whole(1000, true), pieces(1000, true);
    juce::Random random(7);
    random.fillBitsRandomly(whole.getData(), whole.getSize());
    pieces.copyFrom(whole.getData(), 0, whole.getSize());

    const juce::uint8 key[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    kp::RC4Cipher(key, sizeof(key), 0).process(static_cast<juce::uint8*>(whole.getData()), 1000);

    kp::RC4Cipher split(key, sizeof(key), 0);
    auto* bytes = static_cast<juce::uint8*>(pieces.getData());
    split.process(bytes, 1);
    // An empty call must not advance the keystream. The pieces of 1, 0, 500 and 499 bytes add up
    // to the 1000 of the single call.
    split.process(bytes + 1, 0);
    split.process(bytes + 1, 500);
    split.process(bytes + 501, 499);

    EXPECT_EQ(whole, pieces);
}

TEST(RC4Cipher, DecipheringWithAFreshCipherRestoresTheData)
{
    const auto original = textBlock("any text at all, long enough to span a few bytes");
    const auto enciphered = process("a key", 0, original);
    // Without this check a cipher that changes nothing would pass the round trip.
    EXPECT_NE(enciphered, original);
    EXPECT_EQ(process("a key", 0, enciphered), original);
}
} // namespace

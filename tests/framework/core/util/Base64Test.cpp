/*
 * Tests two decoders and one encoder. The first pair uses the standard alphabet with "=" padding;
 * the sized decoder reads the "size.letters" text that juce::MemoryBlock writes and takes an upper
 * limit for the size. Both decoders return false for text they reject and leave the output empty,
 * so the tests fill the output beforehand to make leftovers visible.
 */
#include "framework/core/util/Base64.h"

#include <gtest/gtest.h>

namespace
{
juce::MemoryBlock bytesOf(const char* text)
{
    // strlen stops at the first zero byte, so this suits only text without one.
    return juce::MemoryBlock(text, strlen(text));
}

juce::String decodedText(const juce::String& encoded)
{
    return kp::base64Decode(encoded).toString();
}

struct Vector
{
    const char* plain;
    const char* encoded;
};

// RFC 4648, section 10, plus bytes that use the last two letters of the alphabet.
const Vector knownVectors[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
    {"\xfb\xff\xbf", "+/+/"},
};
} // namespace

TEST(Base64, KnownVectorsEncodeAndDecode)
{
    // Compares blocks, not strings, because the last vector is not valid text. Its bits 11111011
    // 11111111 10111111 split into the six-bit values 62, 63, 62, 63, which are "+/+/".
    for (const auto& v : knownVectors)
    {
        SCOPED_TRACE(v.encoded);
        EXPECT_EQ(kp::base64Encode(bytesOf(v.plain)), v.encoded);
        EXPECT_EQ(kp::base64Decode(v.encoded), bytesOf(v.plain));
    }
}

TEST(Base64, EveryByteValueAndLengthRoundTrips)
{
    // The fixed seed makes a failure repeat with the same data.
    juce::Random random(4103);

    for (size_t size = 0; size <= 300; ++size)
    {
        juce::MemoryBlock data(size);
        for (size_t i = 0; i < size; ++i)
            data[i] = (char)(size < 256 ? i : (size_t)random.nextInt(256));

        const auto encoded = kp::base64Encode(data);
        EXPECT_EQ(encoded.length() % 4, 0);
        // Each started group of three bytes takes four characters: 1 byte gives (1 + 2) / 3 * 4 =
        // 4, and 4 bytes give 8.
        EXPECT_EQ((size_t)encoded.length(), (size + 2) / 3 * 4);

        juce::MemoryBlock decoded;
        ASSERT_TRUE(kp::base64DecodeInto(decoded, encoded)) << size;
        ASSERT_EQ(decoded, data) << size;
    }
}

TEST(Base64, DecodingStopsAtTheFirstPaddingAndTakesShortGroups)
{
    EXPECT_EQ(decodedText("Zm8"), "fo");            // no padding: three characters, two bytes
    EXPECT_EQ(decodedText("Zg"), "f");              // two characters, one byte
    // One character carries six bits, too few for a byte.
    EXPECT_EQ(kp::base64Decode("Z").getSize(), 0u); // a single left-over character, none
    EXPECT_EQ(decodedText("Zm9vYg"), "foob");
    EXPECT_EQ(decodedText("Zg==Zm9v"), "f");  // stops at the first "="
    EXPECT_EQ(decodedText("Zm9v=!!"), "foo"); // what follows it is not read
    EXPECT_EQ(kp::base64Decode("=Zm9v").getSize(), 0u);
}

TEST(Base64, CharactersOutsideTheAlphabetAreRejected)
{
    // The bad character stands after a whole group, inside a group or at the very start, so its
    // position must not matter.
    const juce::String invalidTexts[] = {
        "Zm9v!",
        "Zm9v YmFy",
        "Zm9v\nYmFy",
        "Zm9v\tYmFy",
        "Zm9-", // URL-safe alphabet
        "Zm9_",
        juce::String::fromUTF8("Zm9v\xc3\xa9"),         // e acute
        juce::String::fromUTF8("Zm9v\xf0\x9f\x98\x80"), // beyond the 16-bit range
        juce::String::charToString((juce::juce_wchar)0x10ffff) + "Zm9v",
        juce::String::charToString((juce::juce_wchar)0x7f),
    };

    for (const auto& text : invalidTexts)
    {
        SCOPED_TRACE(text.toRawUTF8());
        juce::MemoryBlock out = bytesOf("left over");

        EXPECT_FALSE(kp::base64DecodeInto(out, text));
        // Several of these texts begin with the valid group "Zm9v"; its three bytes must not stay
        // in the output either.
        EXPECT_EQ(out.getSize(), 0u);
        EXPECT_EQ(kp::base64Decode(text).getSize(), 0u);
    }
}

TEST(Base64, DecodeIntoClearsTheOutputFirst)
{
    juce::MemoryBlock out = bytesOf("previous content");

    EXPECT_TRUE(kp::base64DecodeInto(out, "Zm9v"));
    EXPECT_EQ(out, bytesOf("foo"));

    // Empty text is valid input, so this succeeds and still clears the "foo" from above.
    EXPECT_TRUE(kp::base64DecodeInto(out, ""));
    EXPECT_EQ(out.getSize(), 0u);
}

TEST(SizedBase64, ReadsWhatJuceMemoryBlocksWrite)
{
    juce::Random random(1109);

    for (size_t size = 0; size <= 200; ++size)
    {
        juce::MemoryBlock data(size);
        random.fillBitsRandomly(data.getData(), size);

        juce::MemoryBlock decoded = bytesOf("left over");
        // The limit equals the largest size in the loop, so a block of exactly that size must
        // pass.
        ASSERT_TRUE(kp::sizedBase64DecodeInto(decoded, data.toBase64Encoding(), 200)) << size;
        ASSERT_EQ(decoded, data) << size;
    }
}

TEST(SizedBase64, SizesAndCharactersThatDoNotMatchAreRejected)
{
    // Five bytes are 40 bits, and at six bits a letter that takes seven letters.
    const auto valid = bytesOf("state").toBase64Encoding(); // "5.xxxxxxx"

    // The letter count must fit the size exactly: 6 bytes would need eight letters and 4 bytes
    // six, but there are seven. A leading space or plus sign, which many number parsers accept, is
    // refused as well.
    const juce::String invalidTexts[] = {
        "-1.AAAA",                   // a negative size JUCE reads as SIZE_MAX
        "18446744073709551616.AAAA", // past 64 bits
        "4294967296." + juce::String::repeatedString("A", 20),
        "6." + valid.fromFirstOccurrenceOf(".", false, false), // one byte more than written
        "4." + valid.fromFirstOccurrenceOf(".", false, false), // one byte fewer
        valid.dropLastCharacters(1),
        valid + "A",
        valid.replaceCharacter(valid.getLastCharacter(), '/'), // the standard alphabet's letter
        valid.replaceCharacter(valid.getLastCharacter(), '='),
        " " + valid,
        "+5" + valid.fromFirstOccurrenceOf("5", false, false),
        valid.replace(".", ","),
        ".AAAA",
        "5",
        "",
    };

    for (const auto& text : invalidTexts)
    {
        SCOPED_TRACE(text.toRawUTF8());
        juce::MemoryBlock out = bytesOf("left over");

        // The limit is 1048576, far above five bytes, so the texts with small sizes fail for their
        // form and not for the limit.
        EXPECT_FALSE(kp::sizedBase64DecodeInto(out, text, 1 << 20));
        EXPECT_EQ(out.getSize(), 0u);
    }
}

TEST(SizedBase64, TheSizeLimitHoldsBeforeAnythingIsDecoded)
{
    const auto encoded = juce::MemoryBlock(100, true).toBase64Encoding();
    juce::MemoryBlock out;

    EXPECT_TRUE(kp::sizedBase64DecodeInto(out, encoded, 100));
    EXPECT_EQ(out.getSize(), 100u);
    EXPECT_FALSE(kp::sizedBase64DecodeInto(out, encoded, 99));
    // Four letters cannot hold this size, and reserving memory for it first would ask for a
    // terabyte.
    EXPECT_FALSE(kp::sizedBase64DecodeInto(out, "1000000000000." + juce::String("AAAA"), 99));
    EXPECT_TRUE(kp::sizedBase64DecodeInto(out, "0.", 0));
    EXPECT_EQ(out.getSize(), 0u);
}

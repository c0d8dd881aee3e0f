/*
 * Builds compressed impulse responses with the encoder or bit by bit, decodes them and compares
 * the samples as integers. Intact data must come back exactly, and damaged data must be refused or
 * decoded within its bounds. Whole responses pass through decode(), which asks for the sample
 * count first, sizes two arrays from it and checks a guard value behind each. Single frames and
 * residual groups go straight to the lower-level decoding functions through an ImpulseBitReader.
 */
#include "dsp/codec/ImpulseResponseDecoder.h"
#include "dsp/codec/SpaceResponses.h"

#include "impulse/BitWriter.h"
#include "impulse/ImpulseResponseEncoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
// A 24-bit sample divided by 2^21 stays within -4 to 4, so no such sample can look like this
// value. A float holds 1234.5 exactly, so the guards can be compared with ==.
constexpr float guard = 1234.5f;

struct Decoded
{
    bool ok = false;
    std::vector<float> first, second;
};

// Decodes into arrays one longer than the header's count, to catch writes past n.
Decoded decode(const std::vector<uint32_t>& words)
{
    Decoded d;
    const auto n = getImpulseResponseLength(words.data(), words.size());

    // A negative length means the header was refused: ok stays false and both vectors stay empty.
    if (n < 0)
        return d;

    // With n = 0 the array still holds one element, the guard, so the pointers passed on are
    // valid.
    d.first.assign(static_cast<size_t>(n) + 1, guard);
    d.second.assign(static_cast<size_t>(n) + 1, guard);
    d.ok = decodeImpulseResponse(d.first.data(), d.second.data(), words.data(), words.size());
    // Checked after a refusal too, since a decoder that gives up halfway may already have written
    // samples. The guards are then removed so that the vectors hold n samples.
    EXPECT_EQ(d.first.back(), guard);
    EXPECT_EQ(d.second.back(), guard);
    d.first.pop_back();
    d.second.pop_back();
    return d;
}

std::vector<int32_t> randomSamples(size_t n, int bits, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<int32_t> out(n);
    // The range is symmetric: 4 bits give a limit of 7 and samples from -7 to 7, never -8. The raw
    // generator output with % gives the same samples for a seed on every standard library, which a
    // distribution would not.
    const int32_t limit = (1 << (bits - 1)) - 1;

    for (auto& x : out)
        x = static_cast<int32_t>(random() % (2u * static_cast<uint32_t>(limit) + 1u)) - limit;

    return out;
}

// Undoes the decoder's scaling by 2^21, so 0.5 becomes 1048576. A 24-bit integer fits a float's
// significand, so the round trip can be compared exactly.
int32_t toInteger(float sample)
{
    return static_cast<int32_t>(std::lround(sample * 2097152.0));
}

// A frame of samples 0..2 and the given groups, written by hand.
std::vector<uint32_t> handFrame(int f, int g, const int32_t first[3],
                                const std::function<void(BitWriter&, int)>& writeGroup)
{
    BitWriter out;
    // Nine bits kept zero for the frame length, which is known only once all groups are written.
    out.write(0, 9);
    // g is stored with 64 added, so -32 is written as 32; six bits hold g from -64 to -1.
    out.write(static_cast<uint32_t>(g + 64), 6);
    out.write(static_cast<uint32_t>(f), 7);

    // The mask keeps the low 24 bits of the two's complement value, so -1 is written as 0xffffff.
    for (int i = 0; i < 3; ++i)
        out.write(static_cast<uint32_t>(first[i]) & 0xffffffu, 24);

    for (int group = 0; group < 16; ++group)
        writeGroup(out, group);

    auto words = out.getWords();
    // The length field holds the number of words less one. It sits in the lowest nine bits because
    // the writer fills words from the low end, and OR works only while those bits are still zero.
    words[0] |= static_cast<uint32_t>(words.size() - 1);
    return words;
}

// Writes k = 0 and 32 two-bit codes, 69 bits in all. The unnamed group number is there so that the
// function fits handFrame's callback.
void writeZeroResiduals(BitWriter& out, int)
{
    out.write(0, 5);

    for (int i = 0; i < 32; ++i)
        out.write(0b01, 2); // "1 0": high part 0
}
} // namespace

TEST(ImpulseResponseDecoder, TapsF79G32PredictTheStraightLineThroughTheLastTwoSamples)
{
    const int32_t start[3] = {10, 13, 16};
    const auto frame = handFrame(79, -32, start, writeZeroResiduals);
    ImpulseBitReader reader;
    int32_t out[512];

    // The return value is the number of words the frame took, here all of them.
    ASSERT_EQ(decodeImpulseFrame(reader, out, frame.data(), frame.data() + frame.size()),
              static_cast<int>(frame.size()));

    // With zero residuals each sample is the prediction alone: 2 * 16 - 13 = 19 follows 10, 13,
    // 16, and the line runs on to 1543 at sample 511.
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(out[i], 10 + 3 * i) << "sample " << i;
}

TEST(ImpulseResponseDecoder, PrefixCodesGiveTheirSignedHighParts)
{
    // Each code in reading order (as a bit string) with k = 2 raw bits "11" after it.
    const std::vector<std::pair<std::string, int>> codes = {
        {"10", 0},      {"110", 1},      {"1110", 2},      {"11110", 3},
        {"111110", 4},  {"1111110", 5},  {"11111110", 6},  {"11111111", 7},
        {"01", -1},     {"001", -2},     {"0001", -3},     {"00001", -4},
        {"000001", -5}, {"0000001", -6}, {"00000001", -7}, {"00000000", -8},
    };

    BitWriter out;
    // The group starts with its five-bit k, here 2.
    out.write(2, 5);

    for (int i = 0; i < 32; ++i)
    {
        // Bit by bit, so the string's first character is the first bit read. The 16 codes are used
        // twice to fill the group's 32 places.
        for (char bit : codes[static_cast<size_t>(i) % codes.size()].first)
            out.writeBit(bit == '1');

        out.write(0b11, 2);
    }

    ImpulseBitReader reader;
    const auto& words = out.getWords();
    reader.start(words.data(), words.data() + words.size());
    int32_t residuals[32];
    ASSERT_TRUE(decodeResidualGroup(reader, residuals));

    // The raw bits add upwards for negative high parts as well: "001" has high part -2, so the
    // residual is -2 * 4 + 3 = -5.
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(residuals[i], codes[static_cast<size_t>(i) % codes.size()].second * 4 + 3)
            << codes[static_cast<size_t>(i) % codes.size()].first;

    EXPECT_FALSE(reader.overrun);
}

TEST(ImpulseResponseDecoder, RoundTripsThroughTheEncoderExactly)
{
    struct Case
    {
        size_t n;
        int bits;
        bool stereo;
    };

    // Lengths around the 512-sample frame: none, a partial one, exactly one, and several with a
    // short last one (1537 is three frames and one sample).
    const Case cases[] = {
        {0, 24, false},   {1, 24, false},  {511, 20, false}, {512, 24, false},
        {700, 24, false}, {700, 23, true}, {1537, 12, true}, {4096, 4, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "n " << c.n << (c.stereo ? " stereo" : " mono"));
        auto left = randomSamples(c.n, c.bits, static_cast<uint32_t>(c.n) + 7);
        auto right = randomSamples(c.n, c.bits, static_cast<uint32_t>(c.n) + 8);

        // The correction only ever adds one: left 2 and right 5 differ by -3, whose lowest bit is
        // set, so right becomes 6. Right may thus end one above the random range.
        for (size_t i = 0; i < c.n; ++i)
            right[i] += (left[i] - right[i]) & 1; // equal parity, as the format needs

        const auto words = c.stereo ? ImpulseResponseEncoder::encodeStereo(left, right)
                                    : ImpulseResponseEncoder::encodeMono(left);
        const auto decoded = decode(words);
        ASSERT_TRUE(decoded.ok);
        ASSERT_EQ(decoded.first.size(), c.n);

        for (size_t i = 0; i < c.n; ++i)
        {
            ASSERT_EQ(toInteger(decoded.first[i]), left[i]) << "sample " << i;
            // A mono response must fill both outputs with the same samples.
            ASSERT_EQ(toInteger(decoded.second[i]), c.stereo ? right[i] : left[i])
                << "sample " << i;
        }
    }
}

TEST(ImpulseResponseDecoder, StoredSpacesLieBackToBackAndDecodeToDecayingResponses)
{
    const auto* words = spaceResponses::getWords();
    size_t expectedOffset = 0;

    for (int index = 0; index < spaceResponses::numResponses; ++index)
    {
        SCOPED_TRACE(testing::Message() << "response " << index);
        const auto entry = spaceResponses::getEntry(index);
        EXPECT_EQ(entry.offset, expectedOffset);
        expectedOffset = entry.offset + entry.numWords;

        // A copy of exactly this response's words, so that decoding cannot lean on those of the
        // next one.
        const std::vector<uint32_t> stored(words + entry.offset, words + expectedOffset);
        EXPECT_EQ(stored[0], 2u);
        const auto decoded = decode(stored);
        ASSERT_TRUE(decoded.ok);
        const auto n = decoded.first.size();
        ASSERT_EQ(n, stored[1]);

        double peak = 0.0, tail = 0.0, correlation = 0.0, leftEnergy = 0.0, rightEnergy = 0.0;

        for (size_t i = 0; i < n; ++i)
        {
            const double l = decoded.first[i], r = decoded.second[i];
            peak = std::max({peak, std::abs(l), std::abs(r)});
            // Sums the energy of both channels over the last n / 10 samples: for n = 1000, samples
            // 900 to 999.
            tail += i >= n - n / 10 ? l * l + r * r : 0.0;
            correlation += l * r;
            leftEnergy += l * l;
            rightEnergy += r * r;
        }

        EXPECT_NEAR(peak, 0.7, 1e-3);
        EXPECT_LT(tail, 1e-3 * (leftEnergy + rightEnergy)) << "the last tenth has decayed";
        // Normalised by the energies, the value would be 1 for two equal channels.
        EXPECT_LT(std::abs(correlation) / std::sqrt(leftEnergy * rightEnergy), 0.5)
            << "the channels are decorrelated";
    }

    // The last response ends where the table ends, so no words are left over.
    EXPECT_EQ(expectedOffset, spaceResponses::getNumWords());
}

TEST(ImpulseResponseDecoder, DamagedResponsesAreRefusedWithoutReadingPastThem)
{
    auto left = randomSamples(1300, 16, 1);
    // Equal channels have equal parity already, so no correction is needed here.
    auto right = left;
    const auto good = ImpulseResponseEncoder::encodeStereo(left, right);
    ASSERT_TRUE(decode(good).ok);

    // Index of the second frame's first word: three header words, then the first frame, whose low
    // nine bits hold its length less one. A field of 99 gives 3 + 99 + 1 = 103.
    const auto frameB = 3 + (good[3] & 0x1ffu) + 1;
    std::vector<std::pair<const char*, std::vector<uint32_t>>> damaged;

    // The cuts fall inside the header, right after it, one word into the first frame, halfway and
    // one word before the end.
    for (size_t cut :
         {size_t{0}, size_t{2}, size_t{3}, size_t{4}, good.size() / 2, good.size() - 1})
        damaged.emplace_back("truncated", std::vector<uint32_t>(good.begin(), good.begin() + cut));

    auto extended = good;
    extended.push_back(0);
    damaged.emplace_back("a trailing word", extended);

    // 1300 samples need three runs of 512; 1537 would need a fourth and 1024 only two. The last
    // two values test the limits of a signed 32-bit count.
    for (uint32_t n : {1537u, 1024u, 0x7fffffffu, 0xffffffffu})
    {
        auto w = good;
        w[1] = n;
        damaged.emplace_back("a sample count the frames do not hold", w);
    }

    auto mono = good;
    mono[0] = 1;
    damaged.emplace_back("a mono header over stereo frames", mono);

    auto longer = good;
    // The raised length makes the decoder look for the next frame one word too late.
    longer[3] += 1;
    damaged.emplace_back("a frame length past its neighbour", longer);

    // Shorter frames A and B together: the chain still ends right, the codes do not fit.
    auto shorter = good;
    shorter[3] -= 1;
    shorter[frameB - 1] = (shorter[frameB - 1] & ~0x1ffu) | 1u;
    shorter.erase(shorter.begin() + static_cast<std::ptrdiff_t>(frameB - 1));
    auto relinked = shorter;
    damaged.emplace_back("codes running past the frame", relinked);

    const int32_t start[3] = {0, 0, 0};
    auto longCode = handFrame(63, -16, start,
                              [](BitWriter& out, int group)
                              {
                                  // The other 15 groups are well formed, so only the long codes in
                                  // group 0 give a reason to refuse the frame.
                                  if (group > 0)
                                      return writeZeroResiduals(out, group);

                                  out.write(31, 5); // "1 0" and 31 raw bits: 33 bits
                                  for (int i = 0; i < 32; ++i)
                                      out.write(0b01, 2), out.write(0, 31);
                              });
    // Header for one channel of 512 samples, which the single frame fills.
    longCode.insert(longCode.begin(), {1u, 512u, 0u});
    damaged.emplace_back("a code longer than 32 bits", longCode);

    for (const auto& [what, words] : damaged)
    {
        SCOPED_TRACE(what);
        const auto decoded = decode(words);
        EXPECT_FALSE(decoded.ok);
    }

    EXPECT_EQ(getImpulseResponseLength(nullptr, 0), -1);
}

TEST(ImpulseResponseDecoder, RandomDamageIsDecodedOrRefusedButNeverReadOutOfBounds)
{
    auto left = randomSamples(2000, 18, 3);
    auto right = randomSamples(2000, 18, 4);

    for (size_t i = 0; i < left.size(); ++i)
        right[i] += (left[i] - right[i]) & 1;

    const auto good = ImpulseResponseEncoder::encodeStereo(left, right);
    std::mt19937 random(11);

    for (int trial = 0; trial < 300; ++trial)
    {
        // Starts again from the intact words, so damage does not build up over the trials.
        auto words = good;

        // One to four flips per trial. There is no expected result, because a flip may still leave
        // a decodable response with other samples.
        for (int flips = 1 + trial % 4; flips > 0; --flips)
            words[random() % words.size()] ^= 1u << (random() % 32);

        // Exact-size copies on the heap, so the sanitizers see any read past the end.
        const auto decoded = decode(words);

        for (size_t i = 0; decoded.ok && i < decoded.first.size(); ++i)
            ASSERT_TRUE(std::isfinite(decoded.first[i]) && std::isfinite(decoded.second[i]));
    }
}

/*
 * Runs one filter chain over two channels in two ways and requires identical samples and filter
 * histories. Each case designs its sections, gives them non-zero histories and copies them. Four
 * noise blocks then go through the AVX2 lanes with one set, and through the per-section functions
 * with the other. Histories carry over from block to block, so a wrong one also spoils the samples
 * that follow.
 */
#include "dsp/filters/StereoBlockLanes.h"

#include "dsp/core/CpuFeatures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace
{
constexpr float sampleRate = 44100.0f;

// One 32-sample block per channel. The 32-byte alignment matches a 256-bit vector, so each array
// is exactly four aligned AVX registers.
struct Pair
{
    alignas(32) float first[32];
    alignas(32) float second[32];
};

// The sample rate goes in before design runs, so a design that derives coefficients from a
// frequency finds it set. Section is deduced from a function pointer, but a lambda argument needs
// it spelled out, as in designed<BiquadSection>.
template <typename Section> Section designed(void (*design)(Section&))
{
    Section section;
    section.sampleRate = sampleRate;
    design(section);
    return section;
}

// A chain of a first-order pair, a biquad pair, a pass-through biquad pair and a gain, through
// the lanes in one load and store.
__attribute__((target("avx2"))) void runChainInLanes(Pair& data, FirstOrderSection (&firstOrder)[2],
                                                     BiquadSection (&biquad)[2],
                                                     BiquadSection (&passing)[2]) noexcept
{
    StereoBlockLanes block;
    block.load(data.first, data.second);
    block.runFirstOrder(firstOrder[0], firstOrder[1]);
    block.runBiquad(biquad[0], biquad[1]);
    // This has to come before the gain: the reference takes the passing sections' histories from
    // the unscaled samples.
    block.passBiquad(passing[0], passing[1]);
    block.scale(0.7f);
    block.store(data.first, data.second);
}

// The reference runs each stage over the whole block in place, input and output being the same
// array, before the next stage starts.
void runChainBySection(Pair& data, FirstOrderSection (&firstOrder)[2], BiquadSection (&biquad)[2],
                       BiquadSection (&passing)[2])
{
    FirstOrderSection::processTwoBlocksTo(firstOrder[0], data.first, data.first, firstOrder[1],
                                          data.second, data.second);
    BiquadSection::processTwoBlocksTo(biquad[0], data.first, data.first, biquad[1], data.second,
                                      data.second);
    for (int c = 0; c < 2; ++c)
    {
        float* samples = c == 0 ? data.first : data.second;
        // A pass-through biquad's output equals its input, so both histories are the block's last
        // two samples. They are read before the gain: with samples[31] at 0.5, x1 and y1 become
        // 0.5 although the block ends on 0.35.
        passing[c].x1 = passing[c].y1 = samples[31];
        passing[c].x2 = passing[c].y2 = samples[30];
        std::transform(samples, samples + 32, samples, [](float x) { return x * 0.7f; });
    }
}

struct FirstOrderPairCase
{
    // Becomes the suffix of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    void (*designFirst)(FirstOrderSection&);
    void (*designSecond)(FirstOrderSection&);
};

class StereoBlockLanesChain : public testing::TestWithParam<FirstOrderPairCase>
{
};
} // namespace

TEST_P(StereoBlockLanesChain, GivesWhatTheSectionsGiveBlockByBlock)
{
    // runChainInLanes is compiled for AVX2 whatever the rest of the build targets, so calling it
    // on a processor without AVX2 would end in an illegal instruction.
    if (!cpufeatures::hasAvx2())
        GTEST_SKIP() << "no AVX2";

    // Different designs and histories in the two channels: outputs and histories bit for bit.
    FirstOrderSection firstOrder[2] = {designed(GetParam().designFirst),
                                       designed(GetParam().designSecond)};
    BiquadSection biquad[2] = {
        designed<BiquadSection>([](auto& s) { s.setPeak(6.0f, 900.0f, 2.0f); }),
        designed<BiquadSection>([](auto& s) { s.setShelfPair(100.0f, 0.85f, 18000.0f, 0.85f); })};
    BiquadSection passing[2];
    firstOrder[0].x1 = 0.25f;
    firstOrder[1].y1 = -0.5f;
    biquad[0].y2 = 0.125f;
    biquad[1].x2 = -0.375f;

    // Copied only after the histories are set, so both ways start from the same state.
    FirstOrderSection firstOrderAlone[2] = {firstOrder[0], firstOrder[1]};
    BiquadSection biquadAlone[2] = {biquad[0], biquad[1]}, passingAlone[2];

    std::minstd_rand random(11);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);

    for (int block = 0; block < 4; ++block)
    {
        Pair lanes;
        for (int i = 0; i < 32; ++i)
        {
            lanes.first[i] = uniform(random);
            lanes.second[i] = uniform(random);
        }
        // Copied before either run, since both work in place.
        Pair alone = lanes;

        runChainInLanes(lanes, firstOrder, biquad, passing);
        runChainBySection(alone, firstOrderAlone, biquadAlone, passingAlone);

        for (int i = 0; i < 32; ++i)
        {
            ASSERT_EQ(lanes.first[i], alone.first[i]) << block << " " << i;
            ASSERT_EQ(lanes.second[i], alone.second[i]) << block << " " << i;
        }
        for (int c = 0; c < 2; ++c)
        {
            EXPECT_EQ(firstOrder[c].x1, firstOrderAlone[c].x1);
            EXPECT_EQ(firstOrder[c].y1, firstOrderAlone[c].y1);
            for (auto [lanesSection, aloneSection] :
                 {std::pair{&biquad[c], &biquadAlone[c]}, std::pair{&passing[c], &passingAlone[c]}})
            {
                EXPECT_EQ(lanesSection->x1, aloneSection->x1);
                EXPECT_EQ(lanesSection->x2, aloneSection->x2);
                EXPECT_EQ(lanesSection->y1, aloneSection->y1);
                EXPECT_EQ(lanesSection->y2, aloneSection->y2);
            }
        }
    }
}

// Pass-through first-order sections take the path of their own processBlockTo, alone or beside
// a running one.
INSTANTIATE_TEST_SUITE_P(
    Designs, StereoBlockLanesChain,
    testing::Values(FirstOrderPairCase{"two_designs", [](auto& s) { s.setHighpass(200.0f); },
                                       [](auto& s) { s.setHighShelf(700.0f, 0.35f); }},
                    FirstOrderPairCase{"both_pass_through", [](auto& s) { s.setPassThrough(); },
                                       [](auto& s) { s.setPassThrough(); }},
                    FirstOrderPairCase{"one_pass_through", [](auto& s) { s.setLowpass(3000.0f); },
                                       [](auto& s) { s.setPassThrough(); }}),
    [](const auto& info) { return std::string(info.param.name); });

/*
 * Checks that the vector versions of the quadratic knee clipper give exactly the results of the
 * scalar Clipper in each lane. Two differently shaped clippers are spread over four lanes, and the
 * same inputs go through the vector code and then, one lane at a time, through Clipper::process.
 * The eight-lane version is built from the four-lane one.
 */
#include "dsp/models/echo/KneeClip.h"

#include "dsp/core/CpuFeatures.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{
/** The knees, the ceilings, their neighbours and noise. */
std::vector<float> kneeInputs()
{
    // Holds the knees and ceilings of both test shapes, since a branch choice or rounding is most
    // likely to differ there.
    std::vector<float> input = {0.0f, 0.4f,  0.5f,       -0.35f,      1.2f, -1.25f, 0.85f, -0.8f,
                                5.0f, -5.0f, 0.5000001f, -0.3500001f, 0.3f, -0.5f,  1.0f,  -0.6f};
    std::minstd_rand random(5);
    std::uniform_real_distribution<float> uniform(-2.0f, 2.0f);
    while (input.size() < 4096)
        input.push_back(uniform(random));
    return input;
}

class KneeClip : public ::testing::Test
{
protected:
    KneeClip()
    {
        echoShape.setShape(Clipper::quadraticKnee, 0.85f, -0.8f, 0.5f, -0.35f);
        otherShape.setShape(Clipper::quadraticKnee, 1.0f, -0.6f, 0.3f, -0.5f);
    }

    /** Checks each of the numLanes lanes of clipped (lane k with the clipper of lane k % 4). */
    void expectLanesEqualTheirClippers(float x, const float* clipped, int numLanes) const
    {
        for (int k = 0; k < numLanes; ++k)
        {
            float expected = x;
            lanes[k % 4]->process(&expected, 1);
            ASSERT_EQ(clipped[k], expected) << "input " << x << ", lane " << k;
        }
    }

    Clipper echoShape, otherShape;
    // Neighbouring lanes 0 and 1 differ, so a clipper applied to the wrong one of them shows. In
    // the eight-lane test, lane 5 uses the clipper of lane 5 % 4 = 1.
    const Clipper* const lanes[4] = {&echoShape, &otherShape, &otherShape, &echoShape};
};

// The attribute allows AVX2 instructions in this function alone, so the rest of the file still
// runs on a processor without them. Call it only after hasAvx2 has returned true.
__attribute__((target("avx2"))) void clipEightLanes(const QuadraticKneeEightLanes& clip, float x,
                                                    float* out)
{
    _mm256_storeu_ps(out, clip(_mm256_set1_ps(x)));
}

TEST_F(KneeClip, EachLaneEqualsItsClipperOnTheKneesAndOnNoise)
{
    const QuadraticKneeLanes clip(lanes);

    for (const float x : kneeInputs())
    {
        // _mm_store_ps requires 16-byte alignment; the eight-lane test stores unaligned and needs
        // none.
        alignas(16) float actual[4];
        _mm_store_ps(actual, clip(_mm_set1_ps(x)));
        expectLanesEqualTheirClippers(x, actual, 4);
    }
}

TEST_F(KneeClip, EightLanesEqualTheirClippers)
{
    if (!cpufeatures::hasAvx2())
        GTEST_SKIP() << "no AVX2";

    const QuadraticKneeEightLanes clip{QuadraticKneeLanes(lanes)};

    for (const float x : kneeInputs())
    {
        float actual[8];
        clipEightLanes(clip, x, actual);
        expectLanesEqualTheirClippers(x, actual, 8);
    }
}
} // namespace

/*
 * Checks a tape machine model against reference values worked out in the test: filter responses,
 * emphasis, saturation, hum and hiss, wow and flutter, bypass delay, aliasing, mono handling and
 * meters. Most tests get a ModelRig from reelRig, set controls, render a generated signal and
 * measure the result with the Goertzel or zero-crossing helpers; a few drive ReelMachineDSP
 * directly. Hiss and drift draw from one generator shared by the reels, so exact comparisons need
 * either the same generator state at the start of both renders or both effects off.
 */
#include "dsp/models/colouring/ReelMachineDSP.h"
#include "tests/dsp/models/colouring/ColouringTestSupport.h"
#include "tests/dsp/models/compressors/CompressorChecks.h"
#include "tests/dsp/support/ModelRig.h"
#include "tests/dsp/support/ParameterRows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <utility>

namespace
{
using namespace dsptest;
using P = ReelMachineDSP::Param;
constexpr double rate = 44100.0;

ModelRig reelRig(int numInputs = 2, int numOutputs = 2, float sampleRate = 44100.0f)
{
    return ModelRig(new ReelMachineDSP(), numInputs, numOutputs, sampleRate);
}

/** |H| in dB of the tape filters after the saturation at speed and bias, from the library's
    own designs: the matched lowpass, the highpass and the low-mid dip. */
double tapeFiltersDb(int speed, int bias, double f)
{
    // The corners are indexed by speed, and each bias step shifts the highpass: speed 2 goes from
    // 36 Hz at bias 0 to 39.5 Hz at bias 1.
    constexpr float lowpassHz[] = {17500, 9500, 22000};
    const float highpassHz[] = {24.0f + 7 * bias, 19.0f + 7 * bias, 36.0f + 3.5f * bias};
    FirstOrderSection lowpass, highpass;
    BiquadSection dip;
    lowpass.sampleRate = highpass.sampleRate = dip.sampleRate = (float)rate;
    lowpass.setLowpassMatched(lowpassHz[speed]);
    highpass.setHighpass(highpassHz[speed]);
    dip.setPeak(bias == 1 ? -0.7f : -1.4f, bias == 1 ? 370.0f : 340.0f, bias == 1 ? 0.4f : 0.45f);

    // The filters run in series, so their magnitudes multiply before the conversion to decibels.
    return measures::toDb(lowpass.magnitudeAt((float)f) * highpass.magnitudeAt((float)f) *
                          dip.magnitudeAt((float)f));
}

/** The record and playback gains at 0 dB: R = 1.162, P = 1 + 0.07 (R - 1). */
double unityLevelsDb()
{
    // P comes to 1.01134, so the product is about 1.175, or 1.4 dB: the machine is not at unity
    // gain with both levels at 0 dB.
    return measures::toDb(1.162 * (1.0 + 0.07 * 0.162));
}

/** The frequency between successive upward zero crossings of x from begin, in Hz. */
std::vector<double> instantaneousFrequencies(const std::vector<float>& x, size_t begin)
{
    // The first crossing only sets the starting point, so n crossings give n - 1 frequencies, and
    // a signal with fewer than two gives an empty list.
    std::vector<double> result;
    double previous = -1.0;
    for (size_t i = begin + 1; i < x.size(); ++i)
    {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            // Straight-line interpolation puts the crossing between samples: from -0.25 to 0.75 it
            // lies 0.25 after sample i - 1. The divisor cannot be zero, since the first value is
            // below zero and the second is not.
            const double crossing = (double)(i - 1) + x[i - 1] / (double)(x[i - 1] - x[i]);
            if (previous >= 0.0)
                result.push_back(rate / (crossing - previous));
            previous = crossing;
        }
    }
    return result;
}

// An empty list gives 0, the same as a perfectly steady tone, so callers need a lower bound
// somewhere to prove that crossings were found.
double largestDeviationHz(const std::vector<double>& frequencies, double centre)
{
    double result = 0.0;
    for (double f : frequencies)
        result = std::max(result, std::abs(f - centre));
    return result;
}

TEST(ReelMachineDSP, ParameterTableAndInfo)
{
    expectParameterRows(ReelMachineDSP::parameterTable, {
                                                            {"Rec Level", "dB", -24, 24, 0},
                                                            {"Play Back Level", "dB", -24, 24, 0},
                                                            {"Tape Speed", nullptr, 0, 2, 2},
                                                            {"Bias", nullptr, 0, 1, 2},
                                                            {"Noise Level", nullptr, 0, 10, 0},
                                                            {"VU/PPM", nullptr, 0, 1, 2},
                                                            {"Wow/Flutter", nullptr, 0, 100, 0},
                                                            {"Meter calibration", "dB", -36, 0, 0},
                                                            {"Fondo scala meter", "dB", 0, 24, 0},
                                                            {"Oversampling", nullptr, 0, 1, 2},
                                                            {"Blend", "%", 0, 100, 0},
                                                        });

    auto rig = reelRig();
    // The same info is expected with oversampling off and on.
    for (float oversampling : {0.0f, 1.0f})
    {
        rig.set(P::oversampling, oversampling);
        expectInfo(rig.info(), {11, 1, false, 0});
    }
}

TEST(ReelMachineDSP, BadIndexesAndValuesAreRejected)
{
    ReelMachineDSP reel;
    EXPECT_EQ(reel.setParameter(-1, false, 1.0f), -1.0f);
    EXPECT_EQ(reel.setParameter(11, false, 1.0f), -1.0f);
    // The two setters refuse a bad index differently: setParameter answers -1, while
    // setParameterNormalised answers 0, which is also an ordinary value.
    EXPECT_EQ(reel.setParameterNormalised(11, false, 0.5f), 0.0f);
    EXPECT_FLOAT_EQ(reel.setParameter(P::tapeSpeed, false, std::nanf("")), 0.0f);
    // 48 dB is held at the top of the range, 24 dB, and comes back as 1. The normalised setter
    // answers in plain units instead: 0.25 of 0 to 100 is 25.
    EXPECT_FLOAT_EQ(reel.setParameter(P::recLevel, true, 48.0f), 1.0f);
    EXPECT_FLOAT_EQ(reel.setParameterNormalised(P::wowFlutter, true, 0.25f), 25.0f);
}

// Quiet enough that the saturation stays linear: the pre-emphasis and de-emphasis cancel and
// leave the tape filters and the record and playback gains.
TEST(ReelMachineDSP, EmphasisCancelsAtLowLevelForEverySpeedAndBias)
{
    for (int speed = 0; speed < 3; ++speed)
        for (int bias = 0; bias < 2; ++bias)
        {
            auto rig = reelRig();
            rig.set({{P::tapeSpeed, (float)speed}, {P::bias, (float)bias}});
            for (double f : {50.0, 1000.0, 5000.0, 12000.0})
            {
                SCOPED_TRACE("speed " + std::to_string(speed) + " bias " + std::to_string(bias) +
                             " at " + std::to_string(f) + " Hz");
                // The sum works because these are decibels: the fixed gain of about 1.4 dB plus
                // the response of the tape filters at f.
                EXPECT_NEAR(rig.sineGainDb(f, 0.001f),
                            unityLevelsDb() + tapeFiltersDb(speed, bias, f), 0.35);
            }
        }
}

// The record pre-emphasis drives high frequencies harder into the saturation; bias 1 lowers it
// by 9 dB. Both show in how much a loud sine is compressed.
TEST(ReelMachineDSP, PreEmphasisDrivesHighFrequenciesHarderUnlessBiased)
{
    // Compression is the gain at amplitude 0.001, where the curve is nearly straight, less the
    // gain at 0.1. The filters and level gains appear in both terms and cancel, leaving only what
    // the saturation took away.
    const auto compressionDb = [](int bias, double f, float recDb)
    {
        auto rig = reelRig();
        rig.set({{P::bias, (float)bias}, {P::recLevel, recDb}});
        return rig.sineGainDb(f, 0.001f) - rig.sineGainDb(f, 0.1f);
    };

    // The first two lines differ only in frequency, so the emphasis must cause the gap. The last
    // one repeats 8 kHz without the 18 dB of record level, to show that the drive is needed too.
    EXPECT_LT(compressionDb(0, 200.0, 18.0f), 0.4);
    EXPECT_GT(compressionDb(0, 8000.0, 18.0f), 1.5);
    EXPECT_LT(compressionDb(1, 8000.0, 18.0f), compressionDb(0, 8000.0, 18.0f) - 0.7);
    EXPECT_LT(compressionDb(0, 8000.0, 0.0f), 0.2);
}

TEST(ReelMachineDSP, HarmonicsRiseWithTheRecordLevel)
{
    const auto secondHarmonicDb = [](float recDb)
    {
        auto rig = reelRig();
        rig.set(P::recLevel, recDb);
        const auto out = rig.render(signals::sine(16384, 1000.0, rate, 0.1f));
        return measures::toDb(measures::goertzelAmplitude(out[0], 2000.0, rate, 8192) /
                              measures::goertzelAmplitude(out[0], 1000.0, rate, 8192));
    };

    const double quiet = secondHarmonicDb(0.0f), loud = secondHarmonicDb(12.0f);
    EXPECT_LT(quiet, -70.0);
    // With a plain squared term, 12 dB more level would raise the second harmonic by only 12 dB
    // against the fundamental, so the 20 dB asked for requires a steeper rise.
    EXPECT_GT(loud, quiet + 20.0);
}

TEST(ReelMachineDSP, HumPartialsSitAtTheirLevelsAndTheSecondChannelIsNegated)
{
    auto rig = reelRig();
    rig.set(P::noiseLevel, 10.0f);
    // The first 40 of the 600 blocks are skipped in the measurements, and the long remainder keeps
    // the hiss in a single Goertzel bin low.
    const int settle = rig.samplesForBlocks(40);
    const auto out = rig.render(signals::silence(rig.samplesForBlocks(600)));

    BiquadSection shaper;
    shaper.sampleRate = (float)rate;
    // The same peak filter shapes hum and hiss. The expected hum levels below need its gain at
    // each partial.
    shaper.setPeak(8.0f, 96.0f, 0.3f);
    constexpr double frequencies[] = {60, 120, 180, 240},
                     amplitudes[] = {0.3, 0.0525, 0.021, 0.015};

    // The hum is negated in the second channel: it cancels in the sum, and the difference holds
    // it with half the two channels' independent hiss.
    std::vector<float> sum(out[0].size()), halfDifference(out[0].size());
    for (size_t i = 0; i < sum.size(); ++i)
    {
        sum[i] = out[0][i] + out[1][i];
        halfDifference[i] = 0.5f * (out[0][i] - out[1][i]);
    }

    for (int k = 0; k < 4; ++k)
    {
        SCOPED_TRACE(frequencies[k]);
        const double f = frequencies[k];
        // The first partial starts at 0.3 x 0.0005 = 0.00015 and then takes the shaper and tape
        // filter gains. The record and playback gains do not enter, unlike in the sine tests.
        const double expected = amplitudes[k] * 0.0005 * shaper.magnitudeAt((float)f) *
                                std::pow(10.0, tapeFiltersDb(0, 0, f) / 20.0);
        // The hiss in the neighbouring bins bounds how closely a weak partial can be measured.
        const double hiss =
            measures::goertzelAmplitude(halfDifference, f + 7.0, rate, (size_t)settle);
        // The allowance grows with the measured hiss: at a tenth of the expected partial it is 0.1
        // + 20 log10(1.3), about 2.4 dB. A strong partial is held close to 0.1 dB.
        EXPECT_NEAR(
            measures::toDb(measures::goertzelAmplitude(halfDifference, f, rate, (size_t)settle) /
                           expected),
            0.0, 0.1 + measures::toDb(1.0 + 3.0 * hiss / expected));
    }

    const double mainsHum = measures::goertzelAmplitude(out[0], 60.0, rate, (size_t)settle);
    // Hum of opposite sign vanishes in the sum. Less than a tenth may remain, which leaves room
    // for the hiss in that bin.
    EXPECT_LT(measures::goertzelAmplitude(sum, 60.0, rate, (size_t)settle), 0.1 * mainsHum);

    // The hiss: white noise of 0.0005 x the shaper, about -80 dBFS RMS above the hum.
    const double hissRms = measures::rms(sum, (size_t)settle) / std::sqrt(2.0);
    // Two independent hisses of equal level add in power, so the sum is the square root of 2
    // louder than one channel. The division above brings it back to a single channel.
    EXPECT_GT(measures::toDb(hissRms), -90.0);
    EXPECT_LT(measures::toDb(hissRms), -70.0);
}

TEST(ReelMachineDSP, SilenceStaysExactlySilentWithoutNoiseOrWow)
{
    // A noise level of 0.01 on a scale to 10 must be exactly as silent as 0, so a setting this
    // small counts as off.
    for (float noise : {0.0f, 0.01f})
    {
        ReelMachineDSP reel;
        reel.prepare(2, 2, 44100.0f);
        reel.reset();
        reel.setParameter(P::noiseLevel, false, noise);
        reel.setParameter(P::oversampling, false, 1.0f);
        const auto silence = signals::silence(44100);
        for (const auto& channel : runDirect(reel, {silence, silence}, 2))
            EXPECT_EQ(measures::peak(channel), 0.0f);
    }
}

TEST(ReelMachineDSP, WowAndFlutterDepthFollowsTheSquareOfItsControl)
{
    const auto deviationHz = [](float wow)
    {
        auto rig = reelRig();
        rig.set(P::wowFlutter, wow);
        const auto out = rig.render(signals::sine(rig.samplesForBlocks(520), 1000.0, rate, 0.05f));
        // The first second is dropped, so the start of the sound does not count as a speed change.
        return largestDeviationHz(instantaneousFrequencies(out[0], 44100), 1000.0);
    };

    const double full = deviationHz(100.0f);
    // Half the control gives a quarter of the depth, 0.5 x 0.5, hence a ratio near 4 between the
    // two deviations.
    const double half = deviationHz(50.0f);
    // About 0.007 x 2 pi x 0.8 Hz x 1000 Hz of wow at full depth, plus the flutter.
    EXPECT_GT(full, 20.0);
    // The wow alone comes to about 35 Hz by the formula above; the upper limit leaves room for the
    // flutter.
    EXPECT_LT(full, 80.0);
    EXPECT_NEAR(full / half, 4.0, 1.0);
    // With the control at 0 the bound covers only the small error of the crossing measurement.
    EXPECT_LT(deviationHz(0.0f), 0.5);
}

TEST(ReelMachineDSP, RandomDriftAndHissRepeatWithTheGeneratorReseeded)
{
    const auto render = []
    {
        auto rig = reelRig();
        rig.set({{P::wowFlutter, 80.0f}, {P::noiseLevel, 6.0f}});
        return rig.render(signals::sine(44100, 440.0, rate, 0.3f));
    };

    const auto first = render();
    // The exact match requires both renders to start from the same state of the shared generator,
    // which is why each one builds its own rig just before rendering.
    EXPECT_EQ(first, render());
}

TEST(ReelMachineDSP, PowerOffCopiesTheInputDelayedLikeTheOversampledPath)
{
    const auto input = signals::noise(4096, 0.5f);
    for (float oversampling : {0.0f, 1.0f})
    {
        ReelMachineDSP reel;
        reel.prepare(1, 1, 44100.0f);
        // Record level and noise are turned up so that a bypass that still processed the signal
        // could not match the input.
        for (auto [index, value] : {std::pair{P::oversampling, oversampling},
                                    std::pair{P::recLevel, 10.0f}, std::pair{P::noiseLevel, 5.0f}})
            reel.setParameter(index, false, value);
        reel.setActive(0);
        const auto out = runDirect(reel, {input}, 1);
        // The bypass keeps the 4 samples of latency of the oversampled path, so switching the
        // power does not shift the sound in time. The first 4 outputs are then zero.
        const size_t delay = oversampling > 0.5f ? 4 : 0;
        for (size_t i = 0; i < input.size(); ++i)
            ASSERT_EQ(out[0][i], i < delay ? 0.0f : input[i - delay]) << i;
    }
}

TEST(ReelMachineDSP, OversampledSaturationAliasesLess)
{
    // A driven 7 kHz sine: without oversampling its 5th harmonic folds back to
    // 44100 - 35000 = 9100 Hz.
    const auto foldedDb = [](float oversampling)
    {
        auto rig = reelRig();
        // Speed 2 has the highest lowpass corner, 22 kHz in tapeFiltersDb, so the tape filters
        // dull the 9.1 kHz product the least.
        rig.set({{P::oversampling, oversampling}, {P::recLevel, 12.0f}, {P::tapeSpeed, 2.0f}});
        const auto out = rig.render(signals::sine(16384, 7000.0, rate, 0.5f));
        return measures::toDb(measures::goertzelAmplitude(out[0], 9100.0, rate, 8192) /
                              measures::goertzelAmplitude(out[0], 7000.0, rate, 8192));
    };

    EXPECT_LT(foldedDb(1.0f), foldedDb(0.0f) - 12.0);
}

TEST(ReelMachineDSP, BlendDoesNotChangeTheSound)
{
    const auto render = [](float blend)
    {
        auto rig = reelRig();
        rig.set({{P::blend, blend}, {P::recLevel, 6.0f}});
        return rig.render(signals::sine(8192, 300.0, rate, 0.5f));
    };
    // The two ends of the blend range must render identical samples, even with the saturation
    // driven by 6 dB.
    EXPECT_EQ(render(0.0f), render(100.0f));
}

TEST(ReelMachineDSP, MonoInputFillsBothOutputsLikeAStereoPairOfEqualChannels)
{
    const auto input = signals::sine(8192, 500.0, rate, 0.7f);

    auto stereo = reelRig();
    stereo.set({{P::wowFlutter, 40.0f}, {P::recLevel, 8.0f}});
    const auto expected = stereo.render({input, input});
    // Equal inputs must stay equal under wow, so both channels follow one drift. With noise on,
    // the hum of opposite sign would break this.
    ASSERT_EQ(expected[0], expected[1]);

    auto mono = reelRig();
    // A stereo block first leaves a right input behind that mono processing must not read.
    mono.render({signals::silence(512), signals::noise(512)});
    mono.set({{P::wowFlutter, 40.0f}, {P::recLevel, 8.0f}});
    // The order matters: prepare switches to one input, reset clears what the stereo block left in
    // the filters and delays, and reseeding puts the drift back where the stereo render began.
    // Without the reseed the two wow curves would differ.
    mono.prepare(1, 2, 44100.0f);
    mono.reset();
    reseedSharedGenerator();
    const auto out = mono.render({input});
    EXPECT_EQ(out[0], expected[0]);
    EXPECT_EQ(out[1], expected[0]);
}

TEST(ReelMachineDSP, MetersReadTheRecordLevelLessOneAndAHalfDecibels)
{
    auto rig = reelRig(1, 2);
    EXPECT_EQ(rig.facade().getMeter(0), ReelMachineDSP::silentMeterDb);

    rig.render(signals::sine(44100, 1000.0, rate, 0.5f));
    const float level = rig.facade().getMeter(0);
    EXPECT_GT(level, -20.0f);
    EXPECT_LT(level, 12.0f);
    EXPECT_EQ(rig.facade().getMeter(1), level); // mono: the first channel's meter
    EXPECT_EQ(rig.facade().getMeter(2), 0.0f);

    // The decay is carried out by the next block.
    rig.facade().decayForSilence(60000);
    EXPECT_EQ(rig.facade().getMeter(0), level);
    // These 32 samples last about 0.7 ms, so a fall of more than 40 dB shows that the requested
    // decay was applied and not just the ordinary meter fall.
    rig.render(signals::silence(32));
    EXPECT_LT(rig.facade().getMeter(0), level - 40.0f);
}

TEST(ReelMachineDSP, MeteringOffLeavesTheMetersAndNotTheSound)
{
    auto metered = reelRig(2, 2);
    auto unmetered = reelRig(2, 2);
    static_cast<ReelMachineDSP&>(unmetered.model()).setMetering(false);
    for (auto* rig : {&metered, &unmetered})
        rig->set({{P::recLevel, 9.0f}}); // no wow: two reels would draw different drifts

    const auto tone = signals::sine(8192, 1000.0, rate, 0.5f);
    // The renders must match exactly with metering on and off, while the unmetered reel keeps its
    // silent reading on both channels.
    EXPECT_EQ(metered.render(tone), unmetered.render(tone));
    EXPECT_GT(metered.facade().getMeter(0), -20.0f);
    EXPECT_EQ(unmetered.facade().getMeter(0), ReelMachineDSP::silentMeterDb);
    EXPECT_EQ(unmetered.facade().getMeter(1), ReelMachineDSP::silentMeterDb);
}

TEST(ReelMachineDSP, LowRatesStayFinite)
{
    // Half of each of these rates lies below the 17.5 kHz lowpass corner of speed 0, so the filter
    // design is asked for a corner beyond Nyquist. Level, noise and wow are at their maximum as
    // well.
    for (float sampleRate : {8000.0f, 22050.0f, 32000.0f})
    {
        auto rig = reelRig(2, 2, sampleRate);
        rig.set({{P::recLevel, 24.0f}, {P::noiseLevel, 10.0f}, {P::wowFlutter, 100.0f}});
        for (const auto& channel : rig.render(signals::noise(16384)))
            EXPECT_TRUE(measures::isFiniteAndNormal(channel));
    }
}
// Without hiss and wow: two reels would draw different values from the shared generator.
TEST(ReelMachineDSP, ProcessesInPlaceLikeApart)
{
    // Both paths are tried, since the oversampled one handles its buffers in a different way from
    // the direct one.
    for (float oversampling : {0.0f, 1.0f})
        compressors::expectInPlaceProcessingMatches<ReelMachineDSP>(
            [oversampling](ReelMachineDSP& reel) {
                prepareDirect(reel, 2, 2, {{P::oversampling, oversampling}, {P::recLevel, 9.0f}});
            });
}
} // namespace

/*
 * Drives two embedded compressors from one set of strip controls and passes audio through one of
 * them. The constructor sets starting rows and then picks model 0. setModel stores the flag that
 * process and getMeterDb use to choose a compressor, and for the drive models a time base.
 * applyTime combines that base with the last time value, so it runs after either changes. Amount,
 * sensitivity and level go to both compressors, so a model change needs no replay of them.
 */
#include "dsp/models/strip/StripCompressor.h"

#include <algorithm>
#include <utility>

namespace
{
using Drive = InputDriveCompr::Param;
using Leveler = DynamicsLeveler::Param;
} // namespace

StripCompressor::StripCompressor()
{
    const std::pair<int, float> driveRows[] = {{Drive::input, -24.0f},
                                               {Drive::output, 0.0f},
                                               {Drive::ratio, 2.0f},
                                               {Drive::sideInput, -24.0f},
                                               {Drive::sideOutput, 0.0f},
                                               {Drive::sideRatio, 2.0f},
                                               {Drive::mode, 0.0f},
                                               {Drive::parallel, 100.0f},
                                               {Drive::meterCalibration, -14.0f},
                                               {Drive::meterFullScale, 3.0f},
                                               {Drive::revision, 1.0f},
                                               {Drive::masterIn, 0.0f},
                                               {Drive::masterOutput, 0.0f},
                                               {Drive::oversampling, 0.0f}};
    for (const auto& [row, value] : driveRows)
        drive.setParameter(row, false, value);
    for (int row : {Drive::attack, Drive::release, Drive::sideAttack, Drive::sideRelease})
        drive.setParameterNormalised(row, false, 0.5f);
    for (int row : {Drive::harmonics, Drive::lfSens})
        drive.setParameterNormalised(row, false, 0.0f);

    // Zeroes by index first, so a row set by name further down keeps its named value even if it
    // lies in 0..8.
    for (int row = 0; row <= 8; ++row)
        leveler.setParameter(row, false, 0.0f);
    leveler.setParameterNormalised(Leveler::sidechain, false, 0.0f);
    leveler.setParameterNormalised(Leveler::harmonics, false, 0.0f);
    const std::pair<int, float> levelerRows[] = {
        {Leveler::parallel, 100.0f},         {Leveler::output, 0.0f},
        {Leveler::meterCalibration, -14.0f}, {Leveler::meterFullScale, 3.0f},
        {Leveler::oversampling, 0.0f},       {Leveler::timeConstantModifier, 0.0f}};
    for (const auto& [row, value] : levelerRows)
        leveler.setParameter(row, false, value);

    // The strip shows only the gain reduction, not the level meters.
    drive.setMetering(false);
    leveler.setMetering(false);
    // Comes last because it replaces the ratio, attack and release set above: with time and
    // timeBase at 0.5, attack becomes 0.85 and release 0.15.
    setModel(0);
}

void StripCompressor::prepare(int numChannels, float sampleRate)
{
    drive.prepare(numChannels, numChannels, sampleRate);
    leveler.prepare(numChannels, numChannels, sampleRate);
}

void StripCompressor::reset() noexcept
{
    // Both are reset, whichever is current, as setModel later switches without a reset.
    drive.reset();
    leveler.reset();
}

void StripCompressor::setModel(int model) noexcept
{
    // Out-of-range models act as the nearest end, so the default case is model 4.
    switch (std::clamp(model, 0, 4))
    {
        case 0:
            drive.setParameter(Drive::revision, false, 1.0f);
            drive.setParameter(Drive::ratio, false, 0.0f);
            timeBase = 0.5f;
            levelerCurrent.store(false, std::memory_order_relaxed);
            break;
        case 1:
            drive.setParameter(Drive::revision, false, 1.0f);
            drive.setParameter(Drive::ratio, false, 3.0f);
            timeBase = 0.3f;
            levelerCurrent.store(false, std::memory_order_relaxed);
            break;
        case 2:
            drive.setParameter(Drive::revision, false, 0.0f);
            drive.setParameter(Drive::ratio, false, 1.0f);
            timeBase = 0.5f;
            levelerCurrent.store(false, std::memory_order_relaxed);
            break;
        // Models 3 and 4 leave timeBase and the drive's ratio and revision alone; the next drive
        // model sets them again.
        case 3:
            leveler.setParameter(Leveler::model, false, 0.0f);
            levelerCurrent.store(true, std::memory_order_relaxed);
            break;
        default:
            leveler.setParameter(Leveler::model, false, 1.0f);
            levelerCurrent.store(true, std::memory_order_relaxed);
            break;
    }
    applyTime();
}

void StripCompressor::setTime(float t) noexcept
{
    time = t;
    applyTime();
}

void StripCompressor::applyTime() noexcept
{
    // Normalised positions beyond 0..1 are clamped by the compressor's own rows.
    drive.setParameterNormalised(Drive::attack, false, 0.7f * time + timeBase);
    drive.setParameterNormalised(Drive::release, false, timeBase - 0.7f * time);
    // Maps 0..1 to -1..1, so the middle position leaves the modifier at 0.
    leveler.setParameter(Leveler::timeConstantModifier, false, 2.0f * time - 1.0f);
}

void StripCompressor::setAmount(float dB, float normalised) noexcept
{
    // Each extra dB of input takes half a dB off the output: 12 dB gives -18 in and 0 out.
    drive.setParameter(Drive::input, false, dB - 30.0f);
    drive.setParameter(Drive::output, false, 6.0f - 0.5f * dB);
    leveler.setParameterNormalised(Leveler::peakReduction, false, 0.7f * normalised);
    leveler.setParameterNormalised(Leveler::gain, false, 0.4f * normalised + 0.2f);
}

void StripCompressor::setLowFrequencySensitivity(float normalised) noexcept
{
    drive.setParameterNormalised(Drive::lfSens, false, normalised);
    leveler.setParameterNormalised(Leveler::sidechain, false, normalised);
}

void StripCompressor::setLevelDb(float dB) noexcept
{
    // Uses masterOutput because setAmount owns the output row; writing the level there would be
    // lost at the next amount change.
    drive.setParameter(Drive::masterOutput, false, dB);
    leveler.setParameter(Leveler::output, false, dB);
}

void StripCompressor::process(SampleBlock* out, const SampleBlock* in) noexcept
{
    if (usesLeveler())
        leveler.process(out, in);
    else
        drive.process(out, in);
}

float StripCompressor::getMeterDb() noexcept
{
    return usesLeveler() ? leveler.getMeter(DynamicsLeveler::gainReductionMeter)
                         : drive.getMeter(InputDriveCompr::gainReductionMeter);
}

#pragma once

#include "dsp/core/ParameterDescriptor.h"
#include "dsp/models/common/PendingControls.h"
#include "dsp/models/common/TableModel.h"
#include "dsp/models/compressors/CompressorFrame.h"

/** The base of the compressor models: the frame, the hand-over of control values and what every
    compressor does the same way around its own processing (preparation, the block without side
    chain, the active flag, the meters' decay and level readings, the solo switches).

    Threads: setParameter, setParameterNormalised, getInfo and decayForSilence may run on the
    message thread and only hand values over (takeParameter); the model applies them
    (applyControl) at the start of its next block (beginBlock) or in prepare, so everything else
    belongs to the audio thread. prepare runs while no audio is processed.
*/
template <int numRows> class CompressorModel : public TableModel
{
public:
    static constexpr int numParameters = numRows;

    /** Stores the channel counts and rate, applies the values handed over so far (no audio runs
        meanwhile) and prepares the units for the processing rate. */
    void prepare(int numInputs, int numOutputs, float sampleRate) override
    {
        frame.prepare(numInputs, numOutputs, sampleRate);
        applyPendingControls();
        updateRates();
    }

    /** One block without side chain. */
    void process(SampleBlock* outputs, const SampleBlock* inputs) noexcept override
    {
        process(outputs, inputs, 0);
    }

    using TEffect::process;

    /** Stores the flag only: switching on resets nothing. */
    void setActive(int newActive) noexcept override { active = newActive; }

    /** Off, the level meters are not run (for an owner that never reads them): they stay
        where they were and cost nothing. Set before processing starts. */
    void setMetering(bool on) noexcept { frame.meters.setRunning(on); }

    /** Lets the level meters fall, at the start of the next block. */
    void decayForSilence(int milliseconds) noexcept override
    {
        frame.meters.requestDecayForSilence(milliseconds);
    }

protected:
    /** The rows the base applies itself, the same way for every model that names them: the
        level meters' calibration and full scale (dB) and the mid and side solo switches (which
        then call updateSolo). -1 for a row the model does not have or applies itself. */
    struct SharedRows
    {
        int meterCalibration = -1, meterFullScale = -1, midSolo = -1, sideSolo = -1;
    };

    /** table has numRows rows; oversamplingRow is the "Oversampling" row whose latency getInfo
        reports, or -1 for a model without. */
    CompressorModel(const ParameterDescriptor* parameterTable, int oversamplingRowIndex,
                    SharedRows rows) noexcept
        : TableModel(parameterTable, numRows), oversamplingRow(oversamplingRowIndex),
          sharedRows(rows)
    {
    }

    /** Hands the value to the audio thread and notes the latency of an oversampling request. */
    void takeParameter(int index, float value, float) noexcept override
    {
        controls.store(index, value);
        if (index == oversamplingRow)
            frame.requestOversampling(value);
    }

    /** The latency of the oversampling asked for last. */
    int reportedLatency() const noexcept override { return frame.reportedLatency(); }

    /** The units of a model with a linked left/right unit and a mid and a side unit. */
    static constexpr int leftRightUnit = 0, midUnit = 1, sideUnit = 2;

    /** Prepares such units for the processing rate: the left/right one for the frame's
        channels, the mid and the side one for one channel each. */
    template <typename Unit> void prepareUnits(Unit (&units)[3]) noexcept
    {
        const float rate = frame.processingRate();
        units[leftRightUnit].prepare(frame.numChannels(), rate);
        units[midUnit].prepare(1, rate);
        units[sideUnit].prepare(1, rate);
    }

    /** True when the mid/side mode is on and there are two channels to form it from. */
    bool runsMidSide() const noexcept { return frame.runsMidSide(midSideOn); }

    /** getMeter's level readings of the models that share its layout: 2 input, 3 side input,
        4 output, 5 side output, as CompressorFrame::levelDb gives them. */
    float levelMeterDb(int index) const noexcept
    {
        const int first = index < 4 ? LevelMeterSet::inputLeft : LevelMeterSet::outputLeft;
        return frame.levelDb(first, index == 3 || index == 5);
    }

    /** The mid and side solo switches: one solo mutes the other path, both or neither play
        both. */
    struct Solo
    {
        bool mid = false, side = false;

        float midGain() const noexcept { return side && !mid ? 0.0f : 1.0f; }
        float sideGain() const noexcept { return mid && !side ? 0.0f : 1.0f; }
    };

    /** The start of every block: applies the values handed over and any meter decay asked
        for. */
    void beginBlock() noexcept
    {
        applyPendingControls();
        frame.meters.applyDecayRequest();
    }

    /** Applies one row handed over that is not a SharedRows row: its value, clamped to the
        row, and the value's normalised position. Rows come in row order. */
    virtual void applyControl(int index, float value, float normalised) noexcept = 0;

    /** Applies the solo switches to the mid and side paths. */
    virtual void updateSolo() noexcept {}

    /** Called after the rows handed over for a block have been applied, when there were any. */
    virtual void controlsApplied() noexcept {}

    /** Prepares the units, filters and meters for frame.processingRate(). */
    virtual void updateRates() noexcept = 0;

    CompressorFrame frame;
    bool midSideOn = false; ///< the mid/side mode switch that runsMidSide reads
    Solo solo;

private:
    void applyPendingControls() noexcept
    {
        bool any = false;
        controls.forEachChanged(
            [this, &any](int index, float value)
            {
                const float normalised =
                    ParameterDescriptor::valueToNormalised(rowOf(index), value);
                if (!applySharedRow(index, value))
                    applyControl(index, value, normalised);
                any = true;
            });

        if (any)
            controlsApplied();
    }

    bool applySharedRow(int index, float value) noexcept
    {
        if (index == sharedRows.meterCalibration)
            frame.meters.setCalibrationDb(value);
        else if (index == sharedRows.meterFullScale)
            frame.meters.setFullScaleDb(value);
        else if (index == sharedRows.midSolo || index == sharedRows.sideSolo)
            setSolo(index == sharedRows.midSolo, value > 0.5f);
        else
            return false;

        return true;
    }

    void setSolo(bool mid, bool on) noexcept
    {
        (mid ? solo.mid : solo.side) = on;
        updateSolo();
    }

    PendingControls<numRows> controls;
    int oversamplingRow;
    SharedRows sharedRows;
};

#pragma once

#include "dsp/core/ParameterDescriptor.h"
#include "dsp/core/TEffect.h"

#include <atomic>

/** The base of a model whose parameters are one table of descriptor rows: setParameterNormalised
    maps through the table, setParameter clamps the value to its row and hands it to
    takeParameter, and getInfo describes the model with the latency reportedLatency gives: by
    default the latency of an oversampling switch while setParameter has it on.

    Threads: takeParameter runs on the thread that calls setParameter; reportedLatency on the
    thread that calls getInfo (any thread, for the models that hand their values over).
*/
class TableModel : public TEffect
{
public:
    /** Maps normalised through row index and, unless queryOnly, applies the value with
        setParameter; returns the value. An index outside the table returns 0. */
    float setParameterNormalised(int index, bool queryOnly, float normalised) noexcept override;

    /** Clamps value to row index (a value that is not finite becomes the row's minimum) and,
        unless queryOnly, hands it to takeParameter; returns its normalised position, or -1 for
        an index outside the table. */
    float setParameter(int index, bool queryOnly, float value) noexcept final;

    /** The table, the model's kind, reportedLatency() and no tempo. */
    int getInfo(EffectInfo& info) noexcept override;

protected:
    /** The kinds getInfo reports: most models, and chains and sub-models. */
    static constexpr int effectKind = 6, chainKind = 1;

    /** A switch row that adds latencySamples while it is on (above 0.5); row -1 for none. */
    struct LatencySwitch
    {
        int row;
        int latencySamples;
    };

    /** table has numRows rows; kind is what getInfo reports. */
    TableModel(const ParameterDescriptor* table, int numRows, int kind = effectKind,
               LatencySwitch latencySwitch = {-1, 0}) noexcept;

    /** Takes a value that setParameter has clamped to row index, with its normalised
        position. */
    virtual void takeParameter(int index, float value, float normalised) noexcept = 0;

    /** The latency getInfo reports, in samples: the latency switch's while it is on, else 0,
        unless a model says otherwise. */
    virtual int reportedLatency() const noexcept;

    const ParameterDescriptor& rowOf(int index) const noexcept { return rows[index]; }

private:
    const ParameterDescriptor* rows;
    int numTableRows;
    int modelKind;
    LatencySwitch latencySwitch;
    std::atomic<bool> latencySwitchOn{false};
};

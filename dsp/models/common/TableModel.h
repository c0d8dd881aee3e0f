#pragma once

#include "dsp/core/ParameterDescriptor.h"
#include "dsp/core/TEffect.h"

/** The base of a model whose parameters are one table of descriptor rows: setParameterNormalised
    maps through the table, setParameter clamps the value to its row and hands it to
    takeParameter, and getInfo describes the model with the latency reportedLatency gives.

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
    /** table has numRows rows; kind is what getInfo reports: 6 for most models, 1 for chains
        and sub-models. */
    TableModel(const ParameterDescriptor* table, int numRows, int kind = 6) noexcept;

    /** Takes a value that setParameter has clamped to row index, with its normalised
        position. */
    virtual void takeParameter(int index, float value, float normalised) noexcept = 0;

    /** The latency getInfo reports, in samples; 0 unless a model says otherwise. */
    virtual int reportedLatency() const noexcept { return 0; }

    const ParameterDescriptor& rowOf(int index) const noexcept { return rows[index]; }

private:
    const ParameterDescriptor* rows;
    int numTableRows;
    int modelKind;
};

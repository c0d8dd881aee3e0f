/*
 * Puts normalised and plain settings through one clamp before a model sees the value. A normalised
 * setting is mapped to a value and re-enters through setParameter, which passes it to
 * takeParameter. The latency switch is mirrored in an atomic flag for getInfo to read.
 */
#include "dsp/models/common/TableModel.h"

#include "dsp/models/common/TableParameter.h"

TableModel::TableModel(const ParameterDescriptor* table, int numRows, int kind,
                       LatencySwitch latencySwitchRow) noexcept
    : rows(table), numTableRows(numRows), modelKind(kind), latencySwitch(latencySwitchRow)
{
}

float TableModel::setParameterNormalised(int index, bool queryOnly, float normalised) noexcept
{
    return setParameterThroughTable(*this, rows, numTableRows, index, queryOnly, normalised);
}

float TableModel::setParameter(int index, bool queryOnly, float value) noexcept
{
    float normalised = 0.0f;
    if (!clampToRow(rows, numTableRows, index, value, normalised))
        return -1.0f;

    if (!queryOnly)
    {
        takeParameter(index, value, normalised);
        // With row -1 this never matches, since clampToRow has already turned negative indices
        // away.
        if (index == latencySwitch.row)
            latencySwitchOn.store(value > 0.5f, std::memory_order_relaxed);
    }

    return normalised;
}

int TableModel::getInfo(EffectInfo& info) noexcept
{
    return describeModel(info, rows, numTableRows, reportedLatency(), modelKind);
}

int TableModel::reportedLatency() const noexcept
{
    return latencySwitchOn.load(std::memory_order_relaxed) ? latencySwitch.latencySamples : 0;
}

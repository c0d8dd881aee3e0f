#pragma once

#include "dsp/core/ParameterDescriptor.h"
#include "dsp/core/TEffect.h"

#include <cmath>

/** The models' setParameterNormalised pattern: maps normalised through row index of table and,
    unless queryOnly, applies the value with the model's setParameter; returns the value. An
    index outside the table's numRows rows returns 0 and changes nothing. */
inline float setParameterThroughTable(TEffect& model, const ParameterDescriptor* table, int numRows,
                                      int index, bool queryOnly, float normalised) noexcept
{
    if (index < 0 || index >= numRows)
        return 0.0f;

    const float value = ParameterDescriptor::normalisedToValue(table[index], normalised);

    if (!queryOnly)
        model.setParameter(index, false, value);

    return value;
}

/** The models' setParameter front: for an index inside the table's numRows rows, replaces a
    non-finite value by the row's minimum, clamps it to the row (ParameterDescriptor::
    valueToNormalised), stores its normalised position in normalised and returns true. An index
    outside the table returns false and touches nothing. */
inline bool clampToRow(const ParameterDescriptor* table, int numRows, int index, float& value,
                       float& normalised) noexcept
{
    if (index < 0 || index >= numRows)
        return false;

    if (!std::isfinite(value))
        value = table[index].minimum;

    normalised = ParameterDescriptor::valueToNormalised(table[index], value);
    return true;
}

/** Fills in what a model that does not follow the tempo reports about itself: kind 6 for most
    models, 1 for chains and sub-models; returns 0. */
inline int describeModel(EffectInfo& info, const ParameterDescriptor* table, int numRows,
                         int latencySamples, int kind = 6) noexcept
{
    info.parameters = table;
    info.numParameters = numRows;
    info.kind = kind;
    info.usesTempo = false;
    info.latencySamples = latencySamples;
    return 0;
}

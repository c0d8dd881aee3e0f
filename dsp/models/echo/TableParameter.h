#pragma once

#include "dsp/core/ParameterDescriptor.h"
#include "dsp/core/TEffect.h"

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

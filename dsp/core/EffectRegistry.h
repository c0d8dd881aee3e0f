#pragma once

#include "dsp/core/ParameterDescriptor.h"
#include "dsp/core/TEffect.h"

/** The library's entry point by engine type id: builds models and hands out and applies their
    parameter descriptor tables without a model object.

    Every function may be called from any thread; create allocates and is not for the audio
    thread.
*/
class EffectRegistry
{
public:
    EffectRegistry() = delete;

    /** The value the conversions return for an unknown type. */
    static constexpr float unknownTypeValue = -1000.0f;

    /** A new model of the type, owned by the caller; null for an unknown type. */
    static TEffect* create(int type);

    /** The type's parameter table; null for an unknown type. */
    static const ParameterDescriptor* parameterTable(int type) noexcept;

    /** The normalised position of value (clamped to the row's range) for row index of the type's
        table; -1000 for an unknown type. index must be below the table's row count. */
    static float valueToNormalised(int type, int index, float value) noexcept;

    /** The value at normalised position x for row index of the type's table; -1000 for an unknown
        type. index must be below the table's row count. */
    static float normalisedToValue(int type, int index, float x) noexcept;
};

/*
 * Looks up effect models by integer type id in one constant table, either to build a model or to
 * read and apply its parameter rows without building one. The public functions search the table
 * through findModel; the two conversions go through findRow, which adds the row index, and leave
 * the curve arithmetic to ParameterDescriptor. An unknown id ends in null or in unknownTypeValue.
 * No lookup changes any shared state.
 */
#include "dsp/core/EffectRegistry.h"

#include "dsp/models/colouring/DeskAndReel.h"
#include "dsp/models/companders/CompanderBlend.h"
#include "dsp/models/compressors/DualThresholdCompr.h"
#include "dsp/models/compressors/DynamicsLeveler.h"
#include "dsp/models/compressors/DynamicsStepCompr.h"
#include "dsp/models/compressors/InputDriveCompr.h"
#include "dsp/models/delays/SixTapDelay.h"
#include "dsp/models/echo/MultiHeadDelay.h"
#include "dsp/models/equalisers/BoostCutEQDSP.h"
#include "dsp/models/equalisers/FourBandEQ.h"
#include "dsp/models/equalisers/PreampBandEQ.h"
#include "dsp/models/equalisers/SwitchedEQ.h"
#include "dsp/models/modulation/EnsembleDSP.h"
#include "dsp/models/saturation/DriveDistortion.h"
#include "dsp/models/strip/VoiceStripDSP.h"

#include <initializer_list>

namespace
{
// Ties a type id to the factory and the static parameter rows of one model. It holds plain
// pointers and owns nothing, so the entries can sit in a constexpr list.
struct ModelEntry
{
    int type;
    TEffect* (*create)();
    const ParameterDescriptor* parameters;
    int numParameters;
};

// One entry per model type, for example
//     { 412, [] () -> TEffect* { return new MultiHeadDelay(); }, MultiHeadDelay::parameters, 39 },
// A type without an entry is unknown.
constexpr std::initializer_list<ModelEntry> models{
    {412, []() -> TEffect* { return new MultiHeadDelay(); }, MultiHeadDelay::parameterTable,
     MultiHeadDelay::numParameters},
    {FourBandEQ::type, []() -> TEffect* { return new FourBandEQ(); }, FourBandEQ::parameterTable,
     FourBandEQ::numParameters},
    {SwitchedEQ::type, []() -> TEffect* { return new SwitchedEQ(); }, SwitchedEQ::parameterTable,
     SwitchedEQ::numParameters},
    {PreampBandEQ::type, []() -> TEffect* { return new PreampBandEQ(); },
     PreampBandEQ::parameterTable, PreampBandEQ::numParameters},
    {InputDriveCompr::type, []() -> TEffect* { return new InputDriveCompr(); },
     InputDriveCompr::parameterTable, InputDriveCompr::numParameters},
    {DynamicsLeveler::type, []() -> TEffect* { return new DynamicsLeveler(); },
     DynamicsLeveler::parameterTable, DynamicsLeveler::numParameters},
    {DualThresholdCompr::type, []() -> TEffect* { return new DualThresholdCompr(); },
     DualThresholdCompr::parameterTable, DualThresholdCompr::numParameters},
    {DynamicsStepCompr::type, []() -> TEffect* { return new DynamicsStepCompr(); },
     DynamicsStepCompr::parameterTable, DynamicsStepCompr::numParameters},
    {BoostCutEQDSP::type, []() -> TEffect* { return new BoostCutEQDSP(); },
     BoostCutEQDSP::parameterTable, BoostCutEQDSP::numParameters},
    {CompanderBlend::type, []() -> TEffect* { return new CompanderBlend(); },
     CompanderBlend::parameterTable, CompanderBlend::numParameters},
    {DriveDistortion::type, []() -> TEffect* { return new DriveDistortion(); },
     DriveDistortion::parameterTable, DriveDistortion::numParameters},
    {DeskAndReel::type, []() -> TEffect* { return new DeskAndReel(); }, DeskAndReel::parameterTable,
     DeskAndReel::numParameters},
    {EnsembleDSP::type, []() -> TEffect* { return new EnsembleDSP(); }, EnsembleDSP::parameterTable,
     EnsembleDSP::numParameters},
    {SixTapDelay::type, []() -> TEffect* { return new SixTapDelay(); }, SixTapDelay::parameterTable,
     SixTapDelay::numParameters},
    {VoiceStripDSP::type, []() -> TEffect* { return new VoiceStripDSP(); },
     VoiceStripDSP::parameterTable, VoiceStripDSP::numParameters},
};

const ModelEntry* findModel(int type) noexcept
{
    // A linear search that stops at the first match, so with two entries of the same type the
    // later one would never be found. The returned pointer stays valid for the whole run, because
    // the list's array has static storage.
    for (const auto& entry : models)
        if (entry.type == type)
            return &entry;

    return nullptr;
}

const ParameterDescriptor* findRow(int type, int index) noexcept
{
    const auto* entry = findModel(type);

    if (entry == nullptr)
        return nullptr;

    // This check exists only in debug builds. In a release build an index outside 0 to
    // numParameters - 1 gives a pointer to no valid row, so callers must keep to the range.
    jassert(index >= 0 && index < entry->numParameters);
    return entry->parameters + index;
}
} // namespace

TEffect* EffectRegistry::create(int type)
{
    const auto* entry = findModel(type);
    return entry != nullptr ? entry->create() : nullptr;
}

const ParameterDescriptor* EffectRegistry::parameterTable(int type) noexcept
{
    const auto* entry = findModel(type);
    return entry != nullptr ? entry->parameters : nullptr;
}

float EffectRegistry::valueToNormalised(int type, int index, float value) noexcept
{
    const auto* row = findRow(type, index);
    // The descriptor call clamps its value argument in place, but that is this function's own
    // copy: the caller gets the position and never sees the clamped value.
    return row != nullptr ? ParameterDescriptor::valueToNormalised(*row, value) : unknownTypeValue;
}

float EffectRegistry::normalisedToValue(int type, int index, float x) noexcept
{
    const auto* row = findRow(type, index);
    // Curves with an off end also give -1000 at position 0, so the result alone does not tell an
    // unknown type from a row that is off; a null parameterTable does.
    return row != nullptr ? ParameterDescriptor::normalisedToValue(*row, x) : unknownTypeValue;
}

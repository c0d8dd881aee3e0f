#pragma once

#include "framework/core/parameters/BoolParameter.h"
#include "framework/core/parameters/DiscreteParameter.h"
#include "framework/core/parameters/EngineBoolParameter.h"
#include "framework/core/parameters/EngineContinuousParameter.h"
#include "framework/core/parameters/EngineListParameter.h"
#include "framework/core/parameters/FloatParameter.h"

namespace kp::parameterKind
{
/** The plain and engine bool types. */
constexpr bool isSwitch(int typeId) noexcept
{
    return typeId == BoolParameter::typeId || typeId == EngineBoolParameter::typeId;
}

/** The discrete and list types, plain and engine. */
constexpr bool isChoice(int typeId) noexcept
{
    return typeId >= DiscreteParameter::typeId && typeId <= EngineListParameter::typeId;
}

/** The continuous types, plain and engine. */
constexpr bool isContinuous(int typeId) noexcept
{
    return typeId == EngineContinuousParameter::typeId || typeId == FloatParameter::typeId;
}
} // namespace kp::parameterKind

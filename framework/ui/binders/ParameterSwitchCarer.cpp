/*
 * Translates between a button's toggle state and a parameter that has two states. Both directions
 * first sort the parameter with getKind, which decides whether its bool value or its index is
 * used, and both apply the same inversion. The gesture and undo point around a click come from the
 * base class.
 */
#include "framework/ui/binders/ParameterSwitchCarer.h"

#include "framework/ui/binders/ParameterKind.h"

namespace kp
{
ParameterSwitchCarer::ParameterSwitchCarer(PluginCore& core, const ParameterAddress& address,
                                           juce::Button& button)
    : ParameterButtonCarerBase(core, address, button)
{
}

void ParameterSwitchCarer::refreshWidget()
{
    const auto* parameter = findParameter();

    if (parameter == nullptr)
        return;

    bool on = false;

    switch (getKind(*parameter))
    {
        case Kind::switchType:
            on = parameter->getBoolValue();
            break;
        case Kind::twoChoices:
            // Index 0 is off and index 1 is on, matching what buttonClicked sets.
            on = parameter->getIndex() != 0;
            break;
        case Kind::unsupported:
            // Leaves the button's state untouched, as this parameter has no on or off to show.
            return;
    }

    // Comparing with != flips the state just when inverted is set: an on parameter shows as off,
    // and an off one as on.
    getButton().setToggleState(on != inverted, juce::dontSendNotification);
}

void ParameterSwitchCarer::buttonClicked(juce::Button*)
{
    const auto* parameter = findParameter();

    if (parameter == nullptr)
        return;

    // The same comparison undoes the inversion: an inverted button toggled on gives true != true,
    // so the parameter is set to off.
    const auto on = getButton().getToggleState() != inverted;

    switch (getKind(*parameter))
    {
        case Kind::switchType:
            getCore().setParameterBoolValue(getAddress(), on, true, getSender());
            break;
        case Kind::twoChoices:
            getCore().setParameterIndex(getAddress(), on ? 1 : 0, true, getSender());
            break;
        case Kind::unsupported:
            break;
    }
}

ParameterSwitchCarer::Kind ParameterSwitchCarer::getKind(const Parameter& parameter) const
{
    const auto type = parameter.getType();

    if (parameterKind::isSwitch(type))
        return Kind::switchType;

    // The step count is checked at each call, so a list that gains a third choice becomes
    // unsupported from then on.
    if (parameterKind::isChoice(type) && parameter.getNumSteps() == 2)
        return Kind::twoChoices;

    return Kind::unsupported;
}
} // namespace kp

#pragma once

#include "framework/ui/binders/ParameterButtonCarerBase.h"

namespace kp
{
/** Binds a toggle button to a bool parameter, or to a discrete or list parameter with exactly
    two choices (on = index 1); other parameters are neither shown nor changed. With invert
    set, the button shows and sets the opposite state. Message thread only. */
class ParameterSwitchCarer : public ParameterButtonCarerBase
{
public:
    ParameterSwitchCarer(PluginCore& core, const ParameterAddress& address, juce::Button& button);

    void setInverted(bool shouldInvert) noexcept { inverted = shouldInvert; }

    /** The button's toggle state, without notification. */
    void refreshWidget() override;
    /** Sets the parameter from the button's toggle state. */
    void buttonClicked(juce::Button*) override;

private:
    enum class Kind
    {
        unsupported,
        switchType,
        twoChoices
    };

    Kind getKind(const Parameter& parameter) const;

    bool inverted = false;
};
} // namespace kp

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kp
{
/** A round dot that shows the current preset was modified; its owner shows and hides it.
    The dot is as large as the smaller side allows, placed by the justification.
    Message thread only.
*/
class PresetDirtyIndicator : public juce::Component, public juce::SettableTooltipClient
{
public:
    /** The dot's colour, looked up in this component and its parents. */
    static constexpr int dotColourId = 0x20002390;

    explicit PresetDirtyIndicator(const juce::String& name);

    void setJustification(juce::Justification);
    juce::Justification getJustification() const { return justification; }

    void paint(juce::Graphics&) override;

private:
    juce::Justification justification{juce::Justification::topLeft};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetDirtyIndicator)
};
} // namespace kp

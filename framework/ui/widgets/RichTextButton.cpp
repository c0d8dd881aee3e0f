/*
 * Applies the options to a text button at construction, and accepts a mouse point only when both
 * JUCE's own hit test and the settable area do.
 */
#include "framework/ui/widgets/RichTextButton.h"

namespace kp
{
RichTextButton::RichTextButton(const juce::String& name, const Options& options)
    : LeftClickOnly<juce::TextButton>(name)
{
    hitAreaMode = askLookAndFeel;
    // A TextButton starts with its name as its text, so this clears it.
    setButtonText({});
    copyProperties(*this, options.properties);
    setClickingTogglesState(options.clickingTogglesState);
    setRadioGroupId(options.radioGroupId, juce::sendNotification);

    if (options.lookAndFeel != nullptr)
        setLookAndFeel(options.lookAndFeel);

    setColours(*this, options.colours);
    setWantsKeyboardFocus(options.wantsKeyboardFocus);
}

bool RichTextButton::hitTest(int x, int y)
{
    return juce::Component::hitTest(x, y) && SettableHitArea::hitTest(x, y);
}
} // namespace kp

#pragma once

#include "framework/ui/widgets/ComponentOptions.h"
#include "framework/ui/widgets/LeftClickOnly.h"
#include "framework/ui/widgets/SettableHitArea.h"

namespace kp
{
/** A left-click-only text button configured in one step, whose clickable area can be
    narrowed. Its text starts empty: the name does not show. Message thread only.
*/
class RichTextButton : public LeftClickOnly<juce::TextButton>, public SettableHitArea
{
public:
    struct Options
    {
        bool clickingTogglesState = false;
        juce::LookAndFeel* lookAndFeel = nullptr; ///< not owned; null keeps the inherited one
        int radioGroupId = 0;
        ColourMap colours;
        juce::NamedValueSet properties;
        bool wantsKeyboardFocus = false;
    };

    RichTextButton(const juce::String& name, const Options&);

    bool hitTest(int x, int y) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RichTextButton)
};
} // namespace kp

/*
 * Builds labels from a LabelStyle, with both overloads ending in the one that applies every
 * setting.
 */
#include "framework/ui/widgets/LabelStyle.h"

namespace kp
{
juce::Label* createLabel(const juce::String& name, const LabelStyle& style)
{
    return createLabel(name, {}, style);
}

juce::Label* createLabel(const juce::String& name, const juce::String& text,
                         const LabelStyle& style)
{
    // Held by a unique_ptr until the end, so an exception while styling does not leak the label.
    auto label = std::make_unique<juce::Label>(name, text);
    label->setJustificationType(style.justification);
    label->setInterceptsMouseClicks(style.interceptsMouseClicks, style.interceptsMouseClicks);
    label->setFont(style.font);
    label->setBorderSize(style.border);
    label->setMinimumHorizontalScale(style.minimumHorizontalScale);
    setColours(*label, style.colours);

    // The label keeps only a pointer, so the look-and-feel must outlive its use by the label.
    if (style.lookAndFeel != nullptr)
        label->setLookAndFeel(style.lookAndFeel);

    return label.release();
}
} // namespace kp

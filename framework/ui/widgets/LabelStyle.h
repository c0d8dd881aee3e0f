#pragma once

#include "framework/ui/widgets/ComponentOptions.h"

namespace kp
{
/** How a label made by createLabel looks and behaves. */
struct LabelStyle
{
    juce::Justification justification{juce::Justification::centredLeft};
    juce::Font font;
    float minimumHorizontalScale = 0.0f; ///< 0 keeps the font's own default
    bool interceptsMouseClicks = false;
    juce::BorderSize<int> border;
    ColourMap colours;
    juce::LookAndFeel* lookAndFeel = nullptr; ///< not owned; null keeps the inherited one
};

/** A new label with no text in the given style; the caller owns it. */
juce::Label* createLabel(const juce::String& name, const LabelStyle&);

/** A new label with the text in the given style; the caller owns it. */
juce::Label* createLabel(const juce::String& name, const juce::String& text, const LabelStyle&);
} // namespace kp

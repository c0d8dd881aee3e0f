#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Flat family buttons: a face in the button's colour (its on colour while on), the text in a
    typeface of the store sized by its ascent, and an optional stroked icon. Each owner holds
    its own instance and must outlive, or detach from, the buttons that use it. Message thread;
    build it after the global resources. */
class ZelsButtonLookAndFeel : public juce::LookAndFeel_V2
{
public:
    ZelsButtonLookAndFeel();

    /** The icon stroked over the face: the area of the icon's own coordinates is fitted into
        the button by the placement. No icon is drawn while the area is empty. */
    void setIcon(juce::Path icon, juce::PathStrokeType stroke, juce::Rectangle<float> area,
                 juce::RectanglePlacement placement);
    /** The text's ascent as a fraction of the button height (0.5 by default). */
    void setTextHeightRatio(float ratio) noexcept { textHeightRatio = ratio; }

    void drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour& background,
                              bool highlighted, bool down) override;
    void drawButtonText(juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;

private:
    juce::Path icon;
    juce::PathStrokeType iconStroke{1.0f, juce::PathStrokeType::mitered,
                                    juce::PathStrokeType::butt};
    juce::Rectangle<float> iconArea;
    juce::RectanglePlacement iconPlacement{juce::RectanglePlacement::centred};
    float textHeightRatio = 0.5f;
    juce::Typeface::Ptr typeface;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZelsButtonLookAndFeel)
};

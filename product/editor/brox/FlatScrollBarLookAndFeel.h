#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace brox
{
/** Scroll bars as a flat track with an inset thumb, without buttons or effects; the corners
    may be rounded. The thumb's own colour gets an overlay while the mouse is over the bar or
    down on it. */
class FlatScrollBarLookAndFeel : public juce::LookAndFeel_V2
{
public:
    enum ColourIds
    {
        thumbOverColourId = 0xFED0010,
        thumbDownColourId = 0xFED0011
    };

    int defaultScrollbarWidth = 12;
    juce::BorderSize<int> thumbInsets;
    bool scrollbarButtonsVisible = false;
    /** Top-left, top-right. */
    std::pair<float, float> topCornerRadii{0.0f, 0.0f};
    /** Bottom-left, bottom-right. */
    std::pair<float, float> bottomCornerRadii{0.0f, 0.0f};

    bool areScrollbarButtonsVisible() override { return scrollbarButtonsVisible; }
    void drawScrollbarButton(juce::Graphics&, juce::ScrollBar&, int, int, int, bool, bool,
                             bool) override
    {
    }
    void drawScrollbar(juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height,
                       bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                       bool isMouseOver, bool isMouseDown) override;
    juce::ImageEffectFilter* getScrollbarEffect() override { return nullptr; }
    int getMinimumScrollbarThumbSize(juce::ScrollBar&) override;
    int getDefaultScrollbarWidth() override { return defaultScrollbarWidth; }
    int getScrollbarButtonSize(juce::ScrollBar&) override;

private:
    void fill(juce::Graphics&, juce::Colour, juce::Rectangle<int>) const;
};
} // namespace brox

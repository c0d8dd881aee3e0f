/*
 * Draws a scroll bar as two flat shapes, a track and a thumb set in from it, both filled through
 * one helper with the same corner radii. The minimum thumb size uses the same insets as the
 * drawing, so the visible thumb cannot shrink away.
 */
#include "product/editor/brox/FlatScrollBarLookAndFeel.h"

#include "product/editor/brox/RoundedRectangleWithRadii.h"

namespace brox
{
namespace
{
constexpr int minimumThumbLength = 10;
}

void FlatScrollBarLookAndFeel::fill(juce::Graphics& g, juce::Colour colour,
                                    juce::Rectangle<int> area) const
{
    fillRoundedRectangleWithRadii(g, colour, area.toFloat(), topCornerRadii.first,
                                  topCornerRadii.second, bottomCornerRadii.first,
                                  bottomCornerRadii.second);
}

void FlatScrollBarLookAndFeel::drawScrollbar(juce::Graphics& g, juce::ScrollBar& bar, int x, int y,
                                             int width, int height, bool isScrollbarVertical,
                                             int thumbStartPosition, int thumbSize,
                                             bool isMouseOver, bool isMouseDown)
{
    // A track colour set on the bar or on this look wins; otherwise the bar's background colour is
    // used.
    const auto trackId = juce::ScrollBar::trackColourId;
    const auto track = bar.isColourSpecified(trackId) || isColourSpecified(trackId)
                           ? bar.findColour(trackId)
                           : bar.findColour(juce::ScrollBar::backgroundColourId);
    fill(g, track, {x, y, width, height});

    // A disabled bar shows its track without a thumb.
    if (!bar.isEnabled())
        return;

    auto thumb = bar.findColour(juce::ScrollBar::thumbColourId);
    // Pressed is tested first, so it wins over hover when both are true.
    if (isMouseDown)
        thumb = thumb.overlaidWith(bar.findColour(thumbDownColourId));
    else if (isMouseOver)
        thumb = thumb.overlaidWith(bar.findColour(thumbOverColourId));

    // The insets shrink the thumb on all sides: a thumb of size 40 at 100 with insets of 2 is
    // drawn from 102 to 138.
    const auto& i = thumbInsets;
    const auto area =
        isScrollbarVertical
            ? juce::Rectangle<int>(x + i.getLeft(), thumbStartPosition + i.getTop(),
                                   width - i.getLeftAndRight(), thumbSize - i.getTopAndBottom())
            : juce::Rectangle<int>(thumbStartPosition + i.getLeft(), y + i.getTop(),
                                   thumbSize - i.getLeftAndRight(), height - i.getTopAndBottom());
    fill(g, thumb, area);
}

// Adds the insets back so that the drawn part is at least as long as it is thick, and never under
// 10. A vertical bar 16 wide with insets of 2 gives 4 + max(10, 12) = 16.
int FlatScrollBarLookAndFeel::getMinimumScrollbarThumbSize(juce::ScrollBar& bar)
{
    const auto& i = thumbInsets;
    return bar.isVertical()
               ? i.getTopAndBottom() + juce::jmax(minimumThumbLength,
                                                  bar.getWidth() - i.getLeftAndRight())
               : i.getLeftAndRight() + juce::jmax(minimumThumbLength,
                                                  bar.getHeight() - i.getTopAndBottom());
}

int FlatScrollBarLookAndFeel::getScrollbarButtonSize(juce::ScrollBar& bar)
{
    return bar.isVertical() ? bar.getWidth() : bar.getHeight();
}
} // namespace brox

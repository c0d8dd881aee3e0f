/*
 * Replaces the style-dependent image area with one inset rectangle.
 */
#include "framework/ui/widgets/DrawableButton.h"

namespace kp
{
juce::Rectangle<float> DrawableButton::getImageBounds() const
{
    return getLocalBounds().reduced(getEdgeIndent()).toFloat();
}
} // namespace kp

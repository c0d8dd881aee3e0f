#pragma once

#include "framework/ui/sprites/Box.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kp::box
{
/** Base of the look-and-feels that draw a widget from a sprite archive. It hit-tests by the
    archive's "_hit_test" mask and, when it goes, can let the archive drop the frames that
    only the archive still holds. Message thread only; the box outlives it.
*/
class LookAndFeelBase : public juce::LookAndFeel_V4
{
public:
    /** releaseDelaySeconds: negative keeps the box's frames when this goes, 0 releases them at
        once, n > 0 releases them n seconds later. */
    LookAndFeelBase(Box& box, int releaseDelaySeconds);
    ~LookAndFeelBase() override;

    /** True on the mask's fully opaque pixels, everywhere when the box has no mask. */
    virtual bool hitTest(juce::Component& component, int x, int y);

protected:
    /** The opacity of the component: 1 when enabled, else its disabled colour's alpha. */
    static float getOpacity(juce::Component& component);

    Box& box;

private:
    int releaseDelaySeconds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LookAndFeelBase)
};

/** The look-and-feels of widgets that do not move. */
class StationaryWidgetLookAndFeelBase : public LookAndFeelBase
{
public:
    using LookAndFeelBase::LookAndFeelBase;
};
} // namespace kp::box

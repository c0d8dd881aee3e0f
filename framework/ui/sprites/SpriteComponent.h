#pragma once

#include "framework/ui/sprites/AbstractSpriteComponent.h"
#include "framework/ui/sprites/SpriteFrames.h"

namespace kp
{
/** A sprite component over its own frame list, each frame drawn at its own offset. It does not
    size itself: the owner sets its bounds, usually from the frame list's getBounds. Mouse-up
    and wheel events go on to the parent. Message thread only.
*/
class SpriteComponent : public AbstractSpriteComponent, public juce::SettableTooltipClient
{
public:
    /** Shows initialFrame when it is a valid frame, else frame 0. */
    SpriteComponent(const juce::String& name, const SpriteFrames& frames, int initialFrame);

    int getNumFrames() const override { return frames.size(); }

    void paint(juce::Graphics& g) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseWheelMove(const juce::MouseEvent& event,
                        const juce::MouseWheelDetails& wheel) override;

private:
    SpriteFrames frames;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SpriteComponent)
};
} // namespace kp

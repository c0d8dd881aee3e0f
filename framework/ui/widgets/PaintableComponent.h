#pragma once

#include "framework/ui/widgets/PaintableWithDelegate.h"

namespace kp
{
/** A component that its paint delegate paints; without one it paints nothing. */
class PaintableComponent : public juce::Component, public PaintableWithDelegate
{
public:
    explicit PaintableComponent(const juce::String& name);

    void paint(juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PaintableComponent)
};
} // namespace kp

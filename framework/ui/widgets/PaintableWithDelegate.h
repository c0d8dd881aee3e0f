#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kp
{
/** A mixin for components whose painting is done by someone else. */
class PaintableWithDelegate
{
public:
    class Delegate
    {
    public:
        virtual ~Delegate() = default;
        virtual void paintComponent(const juce::Component*, juce::Graphics&) = 0;
    };

    virtual ~PaintableWithDelegate() = default;

    /** Not owned; null paints nothing. The owner of the component assigns it. */
    Delegate* paintDelegate = nullptr;
};
} // namespace kp

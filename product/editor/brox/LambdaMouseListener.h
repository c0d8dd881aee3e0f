/*
 * Forwards a component's mouse events to std::functions, so that an owner need not derive its own
 * listener. Each override hands its arguments to call(), which runs the matching function at once.
 * The object has to be registered with a component and must be removed from it before it is
 * destroyed.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace brox
{
/** A mouse listener whose callbacks are functions; an unset function ignores its event. */
class LambdaMouseListener : public juce::MouseListener
{
public:
    std::function<void(const juce::MouseEvent&)> onMouseMove, onMouseEnter, onMouseExit,
        onMouseDown, onMouseDrag, onMouseUp, onMouseDoubleClick;
    std::function<void(const juce::MouseEvent&, const juce::MouseWheelDetails&)> onMouseWheelMove;
    std::function<void(const juce::MouseEvent&, float)> onMouseMagnify;

    void mouseMove(const juce::MouseEvent& e) override { call(onMouseMove, e); }
    void mouseEnter(const juce::MouseEvent& e) override { call(onMouseEnter, e); }
    void mouseExit(const juce::MouseEvent& e) override { call(onMouseExit, e); }
    void mouseDown(const juce::MouseEvent& e) override { call(onMouseDown, e); }
    void mouseDrag(const juce::MouseEvent& e) override { call(onMouseDrag, e); }
    void mouseUp(const juce::MouseEvent& e) override { call(onMouseUp, e); }
    void mouseDoubleClick(const juce::MouseEvent& e) override { call(onMouseDoubleClick, e); }
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& w) override
    {
        call(onMouseWheelMove, e, w);
    }
    void mouseMagnify(const juce::MouseEvent& e, float scale) override
    {
        call(onMouseMagnify, e, scale);
    }

private:
    // The parameter pack lets one helper serve both the callbacks that take the event alone and
    // the wheel and magnify ones with a second argument.
    template <typename Function, typename... Args>
    static void call(const Function& function, const Args&... args)
    {
        // Invoking an empty std::function would throw std::bad_function_call.
        if (function)
            function(args...);
    }
};
} // namespace brox

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A hidden child that covers the component it is made for and carries the family's alert
    look: an alert window associated with it is drawn in that look (JUCE builds the window
    through the associated component's look-and-feel) and centres over the covered component.
    It follows the covered component's size. Message thread only. */
class ZelsDialogHost : public juce::Component, private juce::ComponentListener
{
public:
    explicit ZelsDialogHost(juce::Component& covered);
    ~ZelsDialogHost() override;

private:
    void componentMovedOrResized(juce::Component&, bool wasMoved, bool wasResized) override;

    juce::Component::SafePointer<juce::Component> covered;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZelsDialogHost)
};

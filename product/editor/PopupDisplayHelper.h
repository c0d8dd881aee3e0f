#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Shows some components only while a mouse button is held on others: a mouse-down on a
    watched component shows the popups, the next mouse-up anywhere hides them. The components
    are not owned; the watched ones must outlive the helper. Message thread only.
*/
class PopupDisplayHelper : public juce::MouseListener
{
public:
    PopupDisplayHelper() = default;
    ~PopupDisplayHelper() override;

    /** Watches the component's own mouse-downs (not its children's); once per component. */
    void addWatchedComponent(juce::Component* component);

    /** Adds a popup, shown or hidden at once as the helper currently is; once per component. */
    void addPopupComponent(juce::Component* component);

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

private:
    void showPopups(bool shouldShow);

    bool showing = false;
    juce::Array<juce::Component*> watchedComponents;
    juce::Array<juce::Component*> popupComponents;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PopupDisplayHelper)
};

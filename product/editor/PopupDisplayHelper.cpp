/*
 * Turns a mouse-down on a watched component into showing all popups and the next mouse-up into
 * hiding them, with one flag holding the state they share.
 */
#include "product/editor/PopupDisplayHelper.h"

PopupDisplayHelper::~PopupDisplayHelper()
{
    for (auto* component : watchedComponents)
        component->removeMouseListener(this);
}

void PopupDisplayHelper::addWatchedComponent(juce::Component* component)
{
    watchedComponents.addIfNotAlreadyThere(component);
    component->addMouseListener(this, false);
}

void PopupDisplayHelper::addPopupComponent(juce::Component* component)
{
    popupComponents.addIfNotAlreadyThere(component);
    component->setVisible(showing);
}

void PopupDisplayHelper::mouseDown(const juce::MouseEvent& event)
{
    if (watchedComponents.contains(event.eventComponent))
        showPopups(true);
}

void PopupDisplayHelper::mouseUp(const juce::MouseEvent&)
{
    if (showing)
        showPopups(false);
}

void PopupDisplayHelper::showPopups(bool shouldShow)
{
    showing = shouldShow;

    // Raised without taking keyboard focus, so a popup appears above its siblings while the drag
    // goes on undisturbed.
    for (auto* popup : popupComponents)
    {
        popup->toFront(false);
        popup->setVisible(shouldShow);
    }
}

#pragma once

#include "framework/ui/resources/StuffRepository.h"

/** Draws a button's icon as its component properties ask: "drawableIcon" (and
    "drawableIconOn" while toggled on) name a drawable of the resource store; "xIcon", "yIcon",
    "wIcon" and "hIcon" place and size it, negative values counting from the far edge.
    Message thread. */
class IconInProperties
{
public:
    /** The store is not owned and must outlive this object. */
    explicit IconInProperties(kp::StuffRepository& repository) : repository(&repository) {}

    /** Draws the button's icon inside area; nothing without an icon property or for a key that
        the store lacks. */
    void drawIcon(juce::Graphics& g, juce::Button& button, juce::Rectangle<float> area) const;

protected:
    kp::StuffRepository* const repository;
};

#pragma once

#include "framework/core/processor/PluginCore.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/** Couples the record and play switches of each tape head: while a section's link parameter
    is on, clicking head i's record switch sets head i's play parameter to the clicked
    switch's new state, and the reverse. Nothing crosses sections. The switches are named
    after their parameters. Message thread only; the switches outlive the helper's
    registration. */
class LinkHelper : public juce::Button::Listener
{
public:
    struct HeadPair
    {
        juce::Button* record = nullptr;
        juce::Button* play = nullptr;
    };
    using SectionPairs = std::array<HeadPair, 4>;

    LinkHelper(kp::PluginCore& core, const SectionPairs& topPairs,
               const SectionPairs& bottomPairs);

    /** Listens to the 16 switches, head by head: record and play top, then bottom. */
    void attach();
    /** Stops listening, in the same order. */
    void detach();

    void buttonClicked(juce::Button* clicked) override;

private:
    template <typename Action> void forEachSwitch(Action&& action);

    kp::PluginCore& core;
    SectionPairs top, bottom;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LinkHelper)
};

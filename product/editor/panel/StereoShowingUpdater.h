#pragma once

#include "framework/ui/binders/SingleParameterWidgetCarer.h"

#include <functional>

/** Decides whether the stereo section shows: only while the processor's main output has at
    least two channels and "stereo_show" is on. Refreshed on bus-layout changes, state loads
    and changes of "stereo_show"; hands the outcome to the editor, which enables the switch and
    restacks the panels. Message thread only. */
class StereoShowingUpdater : public kp::SingleParameterWidgetCarer
{
public:
    /** available: the output is wide enough (the switch is enabled); shown: the section shows. */
    using Apply = std::function<void(bool available, bool shown)>;

    StereoShowingUpdater(kp::PluginCore& core, Apply apply);

    void busesLayoutChanged(kp::PluginCore*) override { refresh(); }
    void refreshWidget() override;

private:
    bool isStereoOutput() const;

    Apply apply;
};

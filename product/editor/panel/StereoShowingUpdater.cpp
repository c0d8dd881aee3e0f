/*
 * Derives both flags afresh at each refresh and passes them on together, storing no earlier
 * outcome.
 */
#include "product/editor/panel/StereoShowingUpdater.h"

#include "framework/core/setup/PluginSetup.h"

StereoShowingUpdater::StereoShowingUpdater(kp::PluginCore& updaterCore, Apply applyOutcome)
    : SingleParameterWidgetCarer(updaterCore, kp::ParameterAddress("stereo_show")),
      apply(std::move(applyOutcome))
{
}

bool StereoShowingUpdater::isStereoOutput() const
{
    const auto* processor = getCore().getProcessorForCallbacks();

    // No processor or no output bus counts as too narrow, not as an error.
    if (processor == nullptr || processor->getBusCount(false) < 1)
        return false;

    const auto* bus = processor->getBus(false, 0);
    return bus != nullptr && bus->getNumberOfChannels() >= 2;
}

void StereoShowingUpdater::refreshWidget()
{
    const bool available = isStereoOutput();
    auto* setup = getCore().getSetup();
    // Shown implies available: a mono output gives false for both even while the parameter is on.
    const bool shown = available && setup != nullptr && setup->getParameterBoolValue(getAddress());
    apply(available, shown);
}

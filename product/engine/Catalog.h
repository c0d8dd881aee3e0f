#pragma once

#include "framework/core/setup/PluginCatalog.h"

/** The product's catalog: the one effect it can build, the echo "TA_MIRVANE", with its 42
    parameters (ids, display names, host and engine indices, defaults, units and labels).

    The global resources build it once; every setup clones its effect from it. Message thread
    only. */
class Catalog : public kp::PluginCatalog
{
public:
    /** The id of the echo effect. */
    static constexpr const char* effectId = "TA_MIRVANE";

    /** Builds the echo effect with its parameters and registers it. */
    Catalog();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Catalog)
};

#pragma once

namespace kp
{
class PluginCore;

/** The process-wide set of cores that run with initialised global resources.

    The first core to join creates the global resources through the product's factory
    createPluginResources(); a core joins only when they are initialised; when the last core
    leaves, the resources the set created are deleted. Cores are built and destroyed on the
    message thread; the set is guarded by its own mutex all the same. */
class LiveCoreSet
{
public:
    /** Under the set's lock: when no core is live and no global resources exist, creates
        them. Adds the core and returns true when the global resources are initialised;
        otherwise leaves the set as it was and returns false. */
    static bool join(PluginCore& core);

    /** Removes a core that joined; the last one out deletes the resources created by join. */
    static void leave(PluginCore& core);

    /** The number of live cores. */
    static int getNumCores();

private:
    LiveCoreSet() = delete;
};
} // namespace kp

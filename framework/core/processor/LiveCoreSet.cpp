/*
 * Counts the living cores and ties the shared resources to them: the first core to join creates
 * them if none exist, and the last to leave deletes them. Resources made elsewhere are used but
 * not deleted here.
 */
#include "framework/core/processor/LiveCoreSet.h"

#include "framework/core/processor/PluginCore.h"
#include "framework/core/resources/PluginResources.h"

#include <memory>
#include <mutex>
#include <set>

namespace kp
{
namespace
{
struct Registry
{
    // Held while resources are created and deleted, so neither may call back into LiveCoreSet:
    // std::mutex is not recursive.
    std::mutex mutex;
    std::set<PluginCore*> cores;
    /** The resources made for the first core; null when they came from elsewhere. */
    std::unique_ptr<PluginResources> ownedResources;
};

Registry& getRegistry()
{
    static Registry registry;
    return registry;
}
} // namespace

bool LiveCoreSet::join(PluginCore& core)
{
    auto& registry = getRegistry();
    const std::lock_guard<std::mutex> lock(registry.mutex);

    if (registry.cores.empty() && PluginResources::getInstance() == nullptr)
    {
        std::unique_ptr<PluginResources> created(createPluginResources());

        // Resources that failed to initialise are deleted at the end of this block.
        if (created != nullptr && created->isInitialised())
            registry.ownedResources = std::move(created);
    }

    if (!PluginResources::isInstanceInitialised())
        return false;

    registry.cores.insert(&core);
    return true;
}

void LiveCoreSet::leave(PluginCore& core)
{
    auto& registry = getRegistry();
    const std::lock_guard<std::mutex> lock(registry.mutex);

    // A core that never joined erases nothing and so cannot trigger the deletion.
    if (registry.cores.erase(&core) > 0 && registry.cores.empty())
        registry.ownedResources.reset();
}

int LiveCoreSet::getNumCores()
{
    auto& registry = getRegistry();
    const std::lock_guard<std::mutex> lock(registry.mutex);
    return (int)registry.cores.size();
}
} // namespace kp

/*
 * Builds the product's global resources and releases them to the caller only after initialisation
 * succeeds; on failure they are destroyed and null is returned.
 */
#include "framework/core/processor/PluginCore.h"
#include "product/engine/Resources.h"

kp::PluginResources* createPluginResources()
{
    auto resources = std::make_unique<Resources>();

    if (!resources->initialise() || !resources->isInitialised())
        return nullptr;

    return resources.release();
}

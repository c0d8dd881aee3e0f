#include "framework/core/processor/PluginCore.h"
#include "framework/core/resources/PluginResources.h"
#include "product/engine/Setup.h"

kp::PluginSetup* createPluginSetup()
{
    // The core asks for setups only once the global resources, and their catalog, are up.
    auto* resources = kp::PluginResources::getInstance();
    auto* catalog = resources != nullptr ? resources->getCatalog() : nullptr;
    jassert(catalog != nullptr);

    return catalog != nullptr ? new Setup(*catalog) : nullptr;
}

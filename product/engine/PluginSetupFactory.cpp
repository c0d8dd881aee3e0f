#include "framework/core/PluginCore.h"
#include "framework/core/PluginResources.h"
#include "product/engine/Setup.h"

kp::PluginSetup* createPluginSetup()
{
    // The core asks for setups only once the global resources, and their catalog, are up.
    auto* resources = kp::PluginResources::getInstance();
    auto* catalog = resources != nullptr ? resources->getCatalog() : nullptr;
    jassert(catalog != nullptr);

    return catalog != nullptr ? new Setup(*catalog) : nullptr;
}

#include "product/editor/Editor.h"

#include "framework/core/resources/PluginResources.h"
#include "product/editor/assets/AssetManifest.h"

bool Editor::checkAssets()
{
    const auto* resources = kp::PluginResources::getInstance();
    return resources != nullptr &&
           assets::checkArchives(resources->getSystemDataFolder().getChildFile("assets_box"));
}

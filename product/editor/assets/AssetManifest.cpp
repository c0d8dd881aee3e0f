/*
 * Finds an archive's descriptor by its enum position and checks installed files against the
 * generated manifest.
 */
#include "product/editor/assets/AssetManifest.h"

#include "generated/AssetManifest.h"

namespace assets
{
static_assert(std::size(generated::assetManifest::descriptors) == numArchives);

const kp::box::FileDescriptor& getDescriptor(Archive archive)
{
    return generated::assetManifest::descriptors[(size_t)archive];
}

bool checkArchives(const juce::File& assetsFolder)
{
    // Must come before the loop, as the files are looked for below this folder.
    kp::box::setAssetsFolder(assetsFolder);

    for (const auto& descriptor : generated::assetManifest::descriptors)
        if (!kp::box::verifyFile(descriptor))
            return false;

    return true;
}
} // namespace assets

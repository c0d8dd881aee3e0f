#pragma once

#include "framework/ui/sprites/Box.h"
#include "framework/ui/sprites/FileDescriptor.h"
#include "product/editor/assets/AssetFolders.h"

/** The manifest of the installed sprite archives (path, size and MD5 digest of each, in the
    order of AssetFolders.h), their check, and one getter per archive. Message thread. */
namespace assets
{
const kp::box::FileDescriptor& getDescriptor(Archive archive);

/** Sets the assets folder and checks every archive below it in manifest order, stopping at
    the first that is missing or damaged. Results are kept per file for the process. */
bool checkArchives(const juce::File& assetsFolder);

/** The archive, loaded on first use and kept until the program ends: from its installed file
    when that checks out, else empty. The file is resolved against the assets folder set at
    the first call, so call checkArchives first. */
template <Archive archive> kp::box::Box& getArchive()
{
    static const auto file = kp::box::resolveFile(&getDescriptor(archive));
    static const auto intact = kp::box::verifyFile(getDescriptor(archive));
    static kp::box::Box box(intact ? file : juce::File());
    return box;
}
} // namespace assets

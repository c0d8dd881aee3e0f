// A sprite archive from the system folder: its directory, every picture and every typeface,
// as the panel's sprites and look-and-feels read them.
#include "FuzzSupport.h"

#include "framework/ui/resources/ArchiveDirectoryCheck.h"
#include "framework/ui/sprites/Box.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zelfuzz::startJuce();
    const auto file = zelfuzz::writeScratchFile("sprites.box", data, size);
    kp::box::Box box(file);

    for (int i = 0; i < box.getNumFrames(); ++i)
        box.getFrame(i);

    // The box names no keys; a directory the check passed is safe for JUCE to list.
    if (kp::ArchiveDirectoryCheck::check(data, size).failed())
        return 0;

    juce::MemoryInputStream stream(data, size, false);
    juce::ZipFile zip(stream);

    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto key = zip.getEntry(i)->filename.upToFirstOccurrenceOf(".", false, false);
        box.getImage(key.upToLastOccurrenceOf("@", false, false));
        box.getTypeface(key);
    }

    box.releaseUnusedFrames();
    return 0;
}

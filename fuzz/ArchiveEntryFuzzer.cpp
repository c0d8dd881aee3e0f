// One entry of the interface archive, of the kind the first byte picks: sprite pictures,
// typefaces, layout texts and documents.
#include "FuzzSupport.h"

#include "framework/ui/resources/StuffRepository.h"
#include "framework/ui/resources/CheckedImageReader.h"
#include "framework/ui/sprites/SpriteImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The kind is read from the first byte, so an empty input has nothing to pick.
    if (size == 0)
        return 0;

    zelfuzz::startJuce();
    kp::StuffRepository::setDisplayScale(1.0);

    static const char* const names[] = {
        "images/knob.png",  "images/knob@2x.png", "photos/photo.jpg",  "fonts/Face.ttf",
        "fonts/Face.otf",   "fonts/Face.bin",     "layout/points.txt", "layout/rectangles.txt",
        "layout/panel.xml", "vector/icon.svg"};
    // The remainder maps every byte value onto the ten names: 13 gives index 3, "fonts/Face.ttf".
    // SeedMaker passes these indices as numbers, so reordering the list changes what its seeds are
    // decoded as.
    const juce::String name = names[data[0] % std::size(names)];

    kp::StuffRepository store;
    juce::MemoryInputStream entry(data + 1, size - 1, false);
    store.addItem("/" + name.upToLastOccurrenceOf(".", false, false), name, entry);

    // A fresh stream over the same bytes, because the store may have moved the first one's
    // position.
    juce::MemoryInputStream picture(data + 1, size - 1, false);
    const kp::SpriteImage sprite(picture, 2);
    zelfuzz::require(sprite.image.getWidth() <= kp::CheckedImageReader::maxSidePixels);
    return 0;
}

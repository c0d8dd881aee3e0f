/*
 * Copies pixels of the X root window into a JUCE image and writes images as PNG files.
 * captureScreen() clips the area, fetches it in one request and unpacks each pixel with the
 * picture's own colour masks. A null display or a failed fetch gives an invalid image, for which
 * writePng() returns false.
 */
#include "ScreenCapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace zeltest
{
namespace
{
// Counts the zero bits below a mask's lowest set bit: 0xff00 gives 8. The zero test keeps an empty
// mask from looping forever.
int shiftOf(unsigned long mask)
{
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0)
    {
        mask >>= 1;
        ++shift;
    }
    return shift;
}
} // namespace

juce::Image captureScreen(::_XDisplay* display, juce::Rectangle<int> area)
{
    if (display == nullptr)
        return {};

    const auto root = DefaultRootWindow(display);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, root, &attributes);

    const juce::Rectangle<int> screen(attributes.width, attributes.height);
    // An empty area means the whole screen. Anything else is clipped, since XGetImage fails for
    // parts outside the root window.
    area = area.isEmpty() ? screen : area.getIntersection(screen);
    if (area.isEmpty())
        return {};

    auto* picture = XGetImage(display, root, area.getX(), area.getY(), (unsigned)area.getWidth(),
                              (unsigned)area.getHeight(), AllPlanes, ZPixmap);
    if (picture == nullptr)
        return {};

    // Left uncleared because the loops below set every pixel.
    juce::Image image(juce::Image::RGB, area.getWidth(), area.getHeight(), false);
    const int shifts[] = {shiftOf(picture->red_mask), shiftOf(picture->green_mask),
                          shiftOf(picture->blue_mask)};
    const unsigned long masks[] = {picture->red_mask, picture->green_mask, picture->blue_mask};

    for (int y = 0; y < area.getHeight(); ++y)
    {
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const auto pixel = XGetPixel(picture, x, y);
            const auto part = [&](int i) { return (juce::uint8)((pixel & masks[i]) >> shifts[i]); };
            image.setPixelAt(x, y, juce::Colour(part(0), part(1), part(2)));
        }
    }

    XDestroyImage(picture);
    return image;
}

bool writePng(const juce::Image& image, const juce::File& pngFile)
{
    if (!image.isValid())
        return false;

    // FileOutputStream appends to an existing file, so an old picture has to go first.
    pngFile.deleteFile();
    juce::FileOutputStream out(pngFile);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream(image, out);
}

juce::File getTestOutputFolder()
{
    const juce::File folder(juce::String::fromUTF8(ZEL_TEST_OUTPUT_FOLDER));
    folder.createDirectory();
    return folder;
}
} // namespace zeltest

#include "framework/ui/resources/CheckedImageReader.h"

#include <png.h>

#include <cstring>
#include <vector>

namespace kp
{
namespace
{
bool startsWith(const void* data, size_t numBytes, const char* magic, size_t magicBytes)
{
    return numBytes >= magicBytes && std::memcmp(data, magic, magicBytes) == 0;
}

juce::Result pngFailure(const png_image& png)
{
    return juce::Result::fail("Not a readable PNG picture: " +
                              juce::String(static_cast<const char*>(png.message)));
}

juce::Image readPng(const void* data, size_t numBytes, juce::Result& result)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;

    if (png_image_begin_read_from_memory(&png, data, numBytes) == 0)
    {
        result = pngFailure(png);
        return {};
    }

    if (png.width == 0 || png.height == 0 ||
        png.width > (png_uint_32)CheckedImageReader::maxSidePixels ||
        png.height > (png_uint_32)CheckedImageReader::maxSidePixels)
    {
        png_image_free(&png);
        result =
            juce::Result::fail("The PNG picture is larger than " +
                               juce::String(CheckedImageReader::maxSidePixels) + " pixels a side");
        return {};
    }

    png.format = PNG_FORMAT_BGRA; // the byte order of juce::PixelARGB on little-endian machines
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(png));

    if (png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr) == 0)
    {
        result = pngFailure(png);
        return {};
    }

    const auto width = (int)png.width, height = (int)png.height;
    juce::Image image(juce::Image::ARGB, width, height, false);
    const juce::Image::BitmapData bitmap(image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < height; ++y)
    {
        const auto* source = pixels.data() + (size_t)y * (size_t)width * 4;

        for (int x = 0; x < width; ++x, source += 4)
        {
            auto* pixel = reinterpret_cast<juce::PixelARGB*>(bitmap.getPixelPointer(x, y));
            pixel->setARGB(source[3], source[2], source[1], source[0]);
            pixel->premultiply();
        }
    }

    result = juce::Result::ok();
    return image;
}
} // namespace

juce::Image CheckedImageReader::read(const void* data, size_t numBytes, juce::Result& result)
{
    if (startsWith(data, numBytes, "\x89PNG\r\n\x1a\n", 8))
        return readPng(data, numBytes, result);

    if (startsWith(data, numBytes, "\xff\xd8", 2))
        result = juce::Result::fail("JPEG pictures are not accepted; store pictures as PNG");
    else if (startsWith(data, numBytes, "GIF8", 4))
        result = juce::Result::fail("GIF pictures are not accepted; store pictures as PNG");
    else
        result = juce::Result::fail("Not a PNG picture");

    return {};
}
} // namespace kp

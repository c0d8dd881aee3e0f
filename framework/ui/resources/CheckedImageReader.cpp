/*
 * Tells the format of a picture from its leading bytes, decodes PNG with libpng's simplified API
 * and turns every other format down with a reason. The read goes in two stages: the header gives
 * the dimensions, which are checked before an image is allocated, then the rows are decoded into
 * it and premultiplied. Each path sets result, and a failure at either stage gives a null image,
 * never a partly decoded one.
 */
#include "framework/ui/resources/CheckedImageReader.h"

#include <png.h>

#include <cstring>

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
        // The read has begun but will not be finished, so libpng's state must be freed here; a
        // failed begin and png_image_finish_read free it themselves.
        png_image_free(&png);
        result =
            juce::Result::fail("The PNG picture is larger than " +
                               juce::String(CheckedImageReader::maxSidePixels) + " pixels a side");
        return {};
    }

    // BGRA is the byte order of juce::PixelARGB on little-endian machines, so the rows decode
    // straight into the image, which is then premultiplied in place.
    png.format = PNG_FORMAT_BGRA;
    const auto width = (int)png.width, height = (int)png.height;
    // Left uncleared, as a successful decode writes every pixel.
    juce::Image image(juce::Image::ARGB, width, height, false);
    const juce::Image::BitmapData bitmap(image, juce::Image::BitmapData::readWrite);
    jassert(bitmap.pixelStride == 4 && bitmap.lineStride % 4 == 0);

    // Components are 8 bits, so the stride in bytes is also the stride in components that libpng
    // expects; no background is needed since alpha is kept.
    if (png_image_finish_read(&png, nullptr, bitmap.data, (png_int_32)bitmap.lineStride, nullptr) ==
        0)
    {
        result = pngFailure(png);
        return {};
    }

    for (int y = 0; y < height; ++y)
    {
        auto* pixel = reinterpret_cast<juce::PixelARGB*>(bitmap.getLinePointer(y));

        for (int x = 0; x < width; ++x)
            pixel[x].premultiply();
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

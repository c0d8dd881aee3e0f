/*
 * Sets up and serves the look-and-feel tests: the constructor fills a resource store from the
 * built archive and creates the look-and-feel over it, and the helpers paint into an image and
 * search its pixels. By the time the constructor body runs, the members for the private display,
 * the window atoms and the message loop already exist, in the order the class declares them.
 * holdsColour combines findPixels with isNear.
 */
#include "LookAndFeelFixture.h"

#include "generated/InstallationBuild.h"
#include "generated/InterfaceArchiveDigest.h"

namespace lookandfeeltest
{
AppLookAndFeelTest::AppLookAndFeelTest()
{
    kp::StuffRepository::setDisplayScale(1.0);
    const auto loaded = store.loadArchive(juce::File(generated::installationBuild::boxMain),
                                          generated::interfaceArchiveMd5);
    // A fatal assertion cannot be used in a constructor, so a failed load is recorded and
    // construction goes on.
    EXPECT_TRUE(loaded) << "the build's interface archive";
    lookAndFeel = std::make_unique<AppLookAndFeel>(store);
}

juce::Image AppLookAndFeelTest::paintImage(int width, int height,
                                           const std::function<void(juce::Graphics&)>& paint)
{
    juce::Image image(juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    paint(g);
    return image;
}

juce::Rectangle<int>
AppLookAndFeelTest::findPixels(const juce::Image& image,
                               const std::function<bool(juce::Colour)>& matches,
                               juce::Rectangle<int> within)
{
    // An empty area means the whole image, so a caller's computed area that comes out empty
    // searches everything.
    if (within.isEmpty())
        within = image.getBounds();

    juce::Rectangle<int> found;
    for (int y = within.getY(); y < within.getBottom(); ++y)
        for (int x = within.getX(); x < within.getRight(); ++x)
            if (matches(image.getPixelAt(x, y)))
                found = found.isEmpty() ? juce::Rectangle<int>(x, y, 1, 1)
                                        : found.getUnion({x, y, 1, 1});
    return found;
}

bool AppLookAndFeelTest::isNear(juce::Colour colour, juce::Colour expected, int tolerance)
{
    // The channels are 8-bit and widen to int before the subtraction, so a negative difference is
    // handled by abs.
    return std::abs(colour.getRed() - expected.getRed()) <= tolerance &&
           std::abs(colour.getGreen() - expected.getGreen()) <= tolerance &&
           std::abs(colour.getBlue() - expected.getBlue()) <= tolerance &&
           std::abs(colour.getAlpha() - expected.getAlpha()) <= tolerance;
}

bool AppLookAndFeelTest::holdsColour(const juce::Image& image, juce::Colour expected,
                                     juce::Rectangle<int> within)
{
    return !findPixels(
                image, [&](juce::Colour c) { return isNear(c, expected); }, within)
                .isEmpty();
}

void AppLookAndFeelTest::addSquareDrawable(const juce::String& key, int size, juce::Colour colour)
{
    // The viewBox equals the pixel size, so one SVG unit is one pixel. The colour is written
    // without its alpha, which makes the square opaque.
    const auto side = juce::String(size);
    const auto svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + side + "\" height=\"" +
                     side + "\" viewBox=\"0 0 " + side + " " + side +
                     "\"><rect x=\"0\" y=\"0\" width=\"" + side + "\" height=\"" + side +
                     "\" fill=\"#" + colour.toDisplayString(false) + "\"/></svg>";
    // The stream reads the string's own bytes without copying them, so svg must outlive it.
    juce::MemoryInputStream stream(svg.toRawUTF8(), svg.getNumBytesAsUTF8(), false);
    store.addItem(key, key + ".svg", stream);
}
} // namespace lookandfeeltest

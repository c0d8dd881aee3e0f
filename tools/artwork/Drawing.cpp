/*
 * Paints the shared surfaces, hardware and lettering into a juce::Graphics. loadTypefaces fills a
 * file-level array that font() reads on each call, so it has to run before text is set in those
 * faces. The textures draw their randomness from a generator seeded by the caller, so equal
 * arguments give the same picture again. drawScrew is built from drawShadow and fillChrome. The
 * drawing functions leave their last colour or gradient set in the context, so a caller sets its
 * own before its next fill.
 */
#include "Drawing.h"

namespace artwork
{
namespace
{
// Indexed by the numeric value of Weight, so the slots must keep the enum's order: 0 regular, 1
// semibold, 2 bold.
juce::Typeface::Ptr faces[3];

juce::Typeface::Ptr loadFace(const juce::File& file)
{
    juce::MemoryBlock data;
    // A file that cannot be read gives a null face, which loadTypefaces turns into false.
    if (!file.loadFileAsData(data))
        return nullptr;
    return juce::Typeface::createSystemTypefaceFor(data.getData(), data.getSize());
}
} // namespace

bool loadTypefaces(const juce::File& regular, const juce::File& semibold, const juce::File& bold)
{
    // The three loads run before the test, so a failed one leaves null in its own slot while the
    // others are still filled.
    faces[0] = loadFace(regular);
    faces[1] = loadFace(semibold);
    faces[2] = loadFace(bold);
    return faces[0] != nullptr && faces[1] != nullptr && faces[2] != nullptr;
}

juce::Font font(float height, Weight weight, float tracking)
{
    juce::Font result(faces[(int)weight]);
    result.setHeight(height);
    // Kerning is a proportion of the height: 0.1 at height 10 adds about one pixel after a
    // character.
    result.setExtraKerningFactor(tracking);
    return result;
}

void drawLegend(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                juce::Justification justification, const juce::Font& legendFont, juce::Colour ink)
{
    // The dark copy sits 0.5 above and the light copy 0.6 below. The ink goes on last and covers
    // both except for thin rims, which make the letters look sunken.
    g.setFont(legendFont);
    g.setColour(juce::Colours::black.withAlpha(0.45f));
    g.drawText(text, area.translated(0.0f, -0.5f), justification, false);
    g.setColour(juce::Colours::white.withAlpha(0.12f));
    g.drawText(text, area.translated(0.0f, 0.6f), justification, false);
    g.setColour(ink);
    g.drawText(text, area, justification, false);
}

void fillBrushed(juce::Graphics& g, juce::Rectangle<float> area, juce::Colour base, int seed)
{
    juce::Random random(seed);
    g.setGradientFill(juce::ColourGradient(base.brighter(0.12f), area.getX(), area.getY(),
                                           base.darker(0.12f), area.getX(), area.getBottom(),
                                           false));
    g.fillRect(area);

    // Streaks half a logical pixel high, so they hold at double density too.
    for (auto y = area.getY(); y < area.getBottom(); y += 0.5f)
    {
        // The sign picks white or black and the size sets the strength, up to alpha 0.06. A random
        // 0.75 becomes 0.5, so white at 0.03.
        const auto shade = random.nextFloat() * 2.0f - 1.0f;
        const auto colour = shade > 0 ? juce::Colours::white : juce::Colours::black;
        g.setColour(colour.withAlpha(std::abs(shade) * 0.06f));
        // A streak starts somewhere in the left 30 percent and runs to the right edge, so the
        // starts do not line up.
        const auto start = area.getX() + random.nextFloat() * area.getWidth() * 0.3f;
        g.fillRect(juce::Rectangle<float>(start, y, area.getRight() - start, 0.5f));
    }
}

void fillEnamel(juce::Graphics& g, juce::Rectangle<float> area, juce::Colour base, int seed)
{
    // A radial light centred one area height above the top edge. Its radius is two heights, so the
    // middle of the top edge already lies halfway to the darker colour.
    juce::ColourGradient light(base.brighter(0.25f), area.getCentreX(),
                               area.getY() - area.getHeight(), base.darker(0.15f),
                               area.getCentreX(), area.getBottom(), true);
    g.setGradientFill(light);
    g.fillRect(area);

    juce::Random random(seed);
    // One speck per 40 square pixels: 400 by 100 gives 1000. The cast truncates, so an area under
    // 40 gets none.
    const auto numSpecks = (int)(area.getWidth() * area.getHeight() / 40.0f);

    for (int i = 0; i < numSpecks; ++i)
    {
        const auto x = area.getX() + random.nextFloat() * area.getWidth();
        const auto y = area.getY() + random.nextFloat() * area.getHeight();
        const auto bright = random.nextBool();
        g.setColour((bright ? juce::Colours::white : juce::Colours::black).withAlpha(0.035f));
        g.fillEllipse(x, y, 1.5f, 1.5f);
    }
}

void drawBevel(juce::Graphics& g, juce::Rectangle<float> area, float depth, bool raised)
{
    // Raised puts light at the top and dark at the bottom; sunken reverses this, with black 0.7
    // above and white 0.2 below.
    const auto top = juce::Colours::white.withAlpha(raised ? 0.35f : 0.0f);
    const auto bottom = juce::Colours::black.withAlpha(raised ? 0.55f : 0.7f);
    g.setColour(raised ? top : bottom);
    g.fillRect(area.withHeight(depth));
    g.setColour(raised ? bottom : juce::Colours::white.withAlpha(0.2f));
    g.fillRect(area.withTop(area.getBottom() - depth));
}

void drawScrew(juce::Graphics& g, juce::Point<float> centre, float radius, float slotAngle)
{
    juce::Path head;
    head.addEllipse(juce::Rectangle<float>(radius * 2, radius * 2).withCentre(centre));
    drawShadow(g, head, {0, 1}, 2, 0.6f);
    fillChrome(g, centre, radius);

    juce::Path slot;
    // Built around the origin so that the rotation turns the slot about its own middle before it
    // moves to centre.
    slot.addRoundedRectangle(-radius * 0.8f, -radius * 0.14f, radius * 1.6f, radius * 0.28f, 0.3f);
    slot.applyTransform(juce::AffineTransform::rotation(slotAngle).translated(centre));
    g.setColour(juce::Colours::black.withAlpha(0.7f));
    g.fillPath(slot);
    g.setColour(juce::Colours::white.withAlpha(0.25f));
    g.strokePath(slot, juce::PathStrokeType(0.3f), juce::AffineTransform::translation(0, 0.3f));
}

void drawShadow(juce::Graphics& g, const juce::Path& path, juce::Point<int> offset, int radius,
                float alpha)
{
    // Paints just the blur, so callers fill the path itself afterwards, on top.
    juce::DropShadow(juce::Colours::black.withAlpha(alpha), radius, offset).drawForPath(g, path);
}

void fillChrome(juce::Graphics& g, juce::Point<float> centre, float radius)
{
    const auto area = juce::Rectangle<float>(radius * 2, radius * 2).withCentre(centre);
    juce::ColourGradient metal(juce::Colour(0xfffafafa), centre.x - radius * 0.5f,
                               centre.y - radius * 0.7f, juce::Colour(0xff55585a),
                               centre.x + radius * 0.6f, centre.y + radius, true);
    metal.addColour(0.45, juce::Colour(0xffb8babb));
    g.setGradientFill(metal);
    g.fillEllipse(area);
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    // Inset by half the stroke width, which keeps the rim inside the circle.
    g.drawEllipse(area.reduced(0.25f), 0.5f);
}

juce::Point<float> polar(juce::Point<float> centre, float radius, float angle)
{
    return centre.getPointOnCircumference(radius, angle);
}
} // namespace artwork

/*
 * Paints a complete needle meter for each frame, from back to front: housing, face, needle, glass.
 * angleForDb turns a level into an angle for both the printed scale and the needle, so the needle
 * lands on the mark for its frame. The scale and needle are swung about one pivot below the window
 * and clipped to the face. makeNeedleMeter fixes the angle of a frame in a closure that does the
 * painting later.
 */
#include "Meters.h"

#include "Drawing.h"
#include "Palette.h"

namespace artwork
{
namespace
{
// At (35, 66), 13 pixels below the face's bottom edge at 53, so the needle's root stays out of
// sight.
const juce::Point<float> pivot{meterSize / 2.0f, 66.0f};
constexpr float sweepRadians = 0.58f; // each side of straight up
constexpr float scaleRadius = 40.0f;
const juce::Rectangle<float> face{6.0f, 6.0f, 58.0f, 47.0f};

float angleForDb(float db)
{
    // Linear in decibels: -32 gives -0.58, -16 gives 0 and 0 gives 0.58. At -6 the result is
    // 0.3625. Nothing is clamped, so a level outside that range lands beyond the ends of the
    // scale.
    return -sweepRadians + 2.0f * sweepRadians * (db - meterFloorDb) / -meterFloorDb;
}

void drawHousing(juce::Graphics& g)
{
    // Fills the whole square first, so that the corners outside the rounded housing match an
    // enamel panel.
    g.setColour(palette::enamel);
    g.fillAll();

    const auto housing = juce::Rectangle<float>(0, 0, meterSize, meterSize).reduced(0.5f);
    juce::ColourGradient bezel(juce::Colour(0xff5b5e60), 0, 0, juce::Colour(0xff121314), 0,
                               meterSize, false);
    g.setGradientFill(bezel);
    g.fillRoundedRectangle(housing, 4.0f);
    g.setColour(juce::Colours::white.withAlpha(0.25f));
    g.drawRoundedRectangle(housing.reduced(0.5f), 3.5f, 0.6f);

    // The lower bar beneath the window carries the unit.
    g.setColour(juce::Colour(0xff161718));
    // The bar takes y from 53 to 64, directly under the face.
    g.fillRect(face.getX(), face.getBottom(), face.getWidth(), 11.0f);
    drawLegend(g, "dB", {face.getX(), face.getBottom() + 0.5f, face.getWidth(), 10.0f},
               juce::Justification::centred, font(7.5f, Weight::bold, 0.1f),
               palette::cream.withAlpha(0.8f));
}

void drawFace(juce::Graphics& g)
{
    juce::ColourGradient paper(palette::meterFace.brighter(0.15f), face.getCentreX(),
                               face.getY() + 8, palette::meterFace.darker(0.25f), face.getCentreX(),
                               face.getBottom() + 25, true);
    g.setGradientFill(paper);
    g.fillRect(face);

    const juce::Graphics::ScopedSaveState state(g);
    // Keeps marks and numbers inside the window. The saved state drops the clip on return, so
    // drawGlass later works unclipped.
    g.reduceClipRegion(face.toNearestInt());

    // Scale arc with a red zone from -6 dB up.
    juce::Path arc, red;
    // addCentredArc measures from straight up and clockwise, as polar does, so arcs and ticks
    // agree. Both arcs use the angle for -6, where they meet.
    arc.addCentredArc(pivot.x, pivot.y, scaleRadius, scaleRadius, 0, angleForDb(meterFloorDb),
                      angleForDb(-6.0f), true);
    red.addCentredArc(pivot.x, pivot.y, scaleRadius, scaleRadius, 0, angleForDb(-6.0f),
                      angleForDb(0.0f), true);
    g.setColour(palette::blackInk);
    g.strokePath(arc, juce::PathStrokeType(0.7f));
    g.setColour(palette::meterRed);
    // Centred on the same radius as the thin arc, so the red band covers 38.8 to 41.2.
    g.strokePath(red, juce::PathStrokeType(2.4f), juce::AffineTransform());

    // Whole steps from -32 are exact in float, so the equality tests below are dependable. A
    // fractional step could miss the major marks.
    for (float db = meterFloorDb; db <= 0.0f; db += 1.0f)
    {
        const auto major = db == -30.0f || db == -20.0f || db == -10.0f || db == -6.0f ||
                           db == -3.0f || db == 0.0f;
        const auto a = angleForDb(db);
        g.setColour(db >= -6.0f ? palette::meterRed : palette::blackInk);
        // Ticks grow outwards from the arc, 4.5 pixels for a major mark and 2.2 for the others.
        g.drawLine(
            {polar(pivot, scaleRadius, a), polar(pivot, scaleRadius + (major ? 4.5f : 2.2f), a)},
            major ? 0.8f : 0.45f);
    }

    // -3 has a major tick but is left out here, so it carries no number.
    const std::pair<float, const char*> numbers[] = {
        {-30.0f, "30"}, {-20.0f, "20"}, {-10.0f, "10"}, {-6.0f, "6"}, {0.0f, "0"}};
    for (const auto& [db, text] : numbers)
    {
        // Centred 47.5 pixels from the pivot, 3 beyond the tips of the major ticks.
        const auto at = polar(pivot, scaleRadius + 7.5f, angleForDb(db));
        g.setColour(db >= -6.0f ? palette::meterRed : palette::blackInk);
        g.setFont(font(6.5f, Weight::semibold));
        g.drawText(text, juce::Rectangle<float>(14, 8).withCentre(at), juce::Justification::centred,
                   false);
    }

    g.setColour(palette::blackInk.withAlpha(0.75f));
    g.setFont(font(5.5f, Weight::bold, 0.15f));
    g.drawText("LEVEL",
               juce::Rectangle<float>(face.getX(), face.getBottom() - 12, face.getWidth(), 7),
               juce::Justification::centred, false);
}

void drawNeedle(juce::Graphics& g, float angle)
{
    const juce::Graphics::ScopedSaveState state(g);
    g.reduceClipRegion(face.toNearestInt());

    juce::Path needle;
    // Drawn upright from the origin and tapering from 1.4 to 0.5 wide. Its 44 pixels carry the tip
    // 4 past the scale arc.
    needle.startNewSubPath(-0.7f, 0.0f);
    needle.lineTo(-0.25f, -scaleRadius - 4.0f);
    needle.lineTo(0.25f, -scaleRadius - 4.0f);
    needle.lineTo(0.7f, 0.0f);
    needle.closeSubPath();
    needle.applyTransform(juce::AffineTransform::rotation(angle).translated(pivot));

    g.setColour(juce::Colours::black.withAlpha(0.2f));
    // Moved after the turn, so the shadow falls the same way in each frame.
    g.fillPath(needle, juce::AffineTransform::translation(1.2f, 1.5f));
    g.setColour(juce::Colour(0xff141414));
    g.fillPath(needle);
}

void drawGlass(juce::Graphics& g)
{
    // The window's inner shadow and a diagonal reflection.
    juce::ColourGradient shade(juce::Colours::black.withAlpha(0.35f), face.getX(), face.getY(),
                               juce::Colours::transparentBlack, face.getX(), face.getY() + 6,
                               false);
    g.setGradientFill(shade);
    // The shade ends 6 pixels down and stays transparent below, so filling the whole face darkens
    // just its top.
    g.fillRect(face);

    juce::Path reflection;
    reflection.startNewSubPath(face.getX(), face.getY());
    reflection.lineTo(face.getX() + 30, face.getY());
    reflection.lineTo(face.getX() + 12, face.getBottom());
    reflection.lineTo(face.getX(), face.getBottom());
    reflection.closeSubPath();
    g.setColour(juce::Colours::white.withAlpha(0.10f));
    g.fillPath(reflection);

    g.setColour(juce::Colours::black.withAlpha(0.6f));
    // The outline comes last to cover the edges of the face, shade and reflection.
    g.drawRect(face, 0.6f);
}
} // namespace

ArchiveContent makeNeedleMeter()
{
    ArchiveContent content;

    for (int frame = 0; frame < meterFrames; ++frame)
    {
        // Frame 0 is -32 dB, frame 208 is -6 and frame 256 is 0. The divisor 8 belongs with
        // meterFrames: 32 times 8, plus one for the end, is 257. Changing one without the other
        // would stop the last frame from reaching 0.
        const auto angle = angleForDb(meterFloorDb + (float)frame / 8.0f);
        content.pictures.push_back({juce::String(frame), meterSize, meterSize, true,
                                    [angle](juce::Graphics& g)
                                    {
                                        // drawHousing has to be first because it fills the whole
                                        // picture.
                                        drawHousing(g);
                                        drawFace(g);
                                        drawNeedle(g, angle);
                                        drawGlass(g);
                                    }});
    }

    return content;
}
} // namespace artwork

/*
 * Draws a tape transport at any point of a seamless loop and packs one opaque picture per frame.
 * makeWheels turns the frame number into a phase, and drawTransport derives every angle and the
 * tape's offset from that phase alone, so no state passes from frame to frame. The parts are
 * painted from back to front: deck, heads, rollers, tape, pinch roller, reels. The constants at
 * the top tie the parts to the tape's line and must be changed together.
 */
#include "Wheels.h"

#include "Drawing.h"
#include "Palette.h"

namespace artwork
{
namespace
{
constexpr float twoPi = juce::MathConstants<float>::twoPi;
// The tape's straight run lies at this height; the rollers, heads and capstan are placed relative
// to it.
constexpr float tapeY = 28.0f;
// The travel must be a whole multiple of the grain period, here 64 / 16 = 4, or the grain would
// jump where the loop restarts.
constexpr float tapeTravelPerLoop = 64.0f, tapeGrainPeriod = 16.0f;
const juce::Point<float> supplyReel{52.0f, 39.0f}, takeUpReel{582.0f, 39.0f};
// The flange windows reach out to radius 27, so the supply pack of 30 fills them while the take-up
// pack of 22 leaves a strip of deck showing.
constexpr float reelRadius = 35.0f, supplyPack = 30.0f, takeUpPack = 22.0f;
constexpr float rollerRadius = 6.0f;
// Centred one radius below the tape line, at y = 34, so that the rollers' tops touch the tape at y
// = 28.
const juce::Point<float> rollerA{122.0f, tapeY + rollerRadius},
    rollerB{462.0f, tapeY + rollerRadius};
// The offsets equal the radii, 2.5 for the capstan and 8.5 for the pinch roller, so both touch the
// line y = 28 from opposite sides.
const juce::Point<float> capstan{505.0f, tapeY + 2.5f}, pinchRoller{505.0f, tapeY - 8.5f};
const float headXs[] = {186.0f, 242.0f, 292.0f, 342.0f, 392.0f};
const char* const headLegends[] = {"REC", "1", "2", "3", "4"};

void drawDeck(juce::Graphics& g)
{
    juce::ColourGradient plate(juce::Colour(0xff2e3031), 0, 0, palette::deck.darker(0.5f), 0,
                               wheelsHeight, false);
    g.setGradientFill(plate);
    g.fillAll();

    // The fixed seed gives the same streaks in every frame; a varying one would make the deck
    // flicker during the animation.
    juce::Random random(7);
    // Half-pixel rows give 156 streaks over the height of 78; at double density each is one device
    // pixel high.
    for (float y = 0; y < wheelsHeight; y += 0.5f)
    {
        g.setColour(juce::Colours::white.withAlpha(random.nextFloat() * 0.025f));
        g.fillRect(0.0f, y, (float)wheelsWidth, 0.5f);
    }

    // Inner shadow under the lid's edge.
    juce::ColourGradient shade(juce::Colours::black.withAlpha(0.6f), 0, 0,
                               juce::Colours::transparentBlack, 0, 7, false);
    g.setGradientFill(shade);
    g.fillRect(0.0f, 0.0f, (float)wheelsWidth, 7.0f);
}

void drawReel(juce::Graphics& g, juce::Point<float> centre, float pack, float angle)
{
    // The tape pack beneath the flange.
    juce::ColourGradient tape(palette::tapeBrown.brighter(0.25f), centre.x - 8, centre.y - 10,
                              palette::tapeBrown.darker(0.5f), centre.x + pack, centre.y + pack,
                              true);
    g.setGradientFill(tape);
    g.fillEllipse(juce::Rectangle<float>(pack * 2, pack * 2).withCentre(centre));
    for (float r = 10.0f; r < pack; r += 1.7f)
    {
        g.setColour(juce::Colours::black.withAlpha(0.12f));
        g.drawEllipse(juce::Rectangle<float>(r * 2, r * 2).withCentre(centre), 0.3f);
    }

    // The flange: brushed metal with three windows that show the pack.
    juce::Path flange;
    flange.addEllipse(juce::Rectangle<float>(reelRadius * 2, reelRadius * 2).withCentre(centre));
    for (int i = 0; i < 3; ++i)
    {
        // The windows stand 120 degrees apart, so the reel looks the same after a third of a turn;
        // drawTransport relies on this.
        const auto a = angle + twoPi * (float)i / 3.0f;
        juce::Path window;
        window.addCentredArc(centre.x, centre.y, 27.0f, 27.0f, 0, a - 0.62f, a + 0.62f, true);
        // The inner arc runs backwards, so that the outline goes round the window without crossing
        // itself.
        window.addCentredArc(centre.x, centre.y, 12.0f, 12.0f, 0, a + 0.5f, a - 0.5f);
        window.closeSubPath();
        flange.addPath(window);
    }
    // Even-odd filling turns the windows, which lie inside the disc, into holes whatever direction
    // their outlines run in.
    flange.setUsingNonZeroWinding(false);

    // The gradient does not depend on the angle, so the light stays in place while the flange
    // turns beneath it.
    juce::ColourGradient metal(juce::Colour(0xffd8dadb), centre.x - 20, centre.y - 30,
                               juce::Colour(0xff5d6062), centre.x + 20, centre.y + 35, false);
    metal.addColour(0.5, juce::Colour(0xff9fa2a3));
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    g.fillPath(flange, juce::AffineTransform::translation(1.5f, 2.0f));
    g.setGradientFill(metal);
    g.fillPath(flange);
    g.setColour(juce::Colours::black.withAlpha(0.45f));
    g.strokePath(flange, juce::PathStrokeType(0.5f));

    // Hub with its three drive slots.
    fillChrome(g, centre, 8.0f);
    for (int i = 0; i < 3; ++i)
    {
        juce::Path slot;
        slot.addRoundedRectangle(-1.0f, -7.5f, 2.0f, 4.5f, 1.0f);
        // The slot is built around the origin and must be rotated before it is moved; the other
        // order would swing it round the picture's corner.
        slot.applyTransform(
            juce::AffineTransform::rotation(angle + twoPi * (float)i / 3.0f).translated(centre));
        g.setColour(juce::Colours::black.withAlpha(0.75f));
        g.fillPath(slot);
    }
    g.setColour(juce::Colour(0xff202122));
    g.fillEllipse(juce::Rectangle<float>(4.0f, 4.0f).withCentre(centre));
}

// A roller with marks of n-fold symmetry.
void drawRoller(juce::Graphics& g, juce::Point<float> centre, float radius, float angle, int marks)
{
    juce::Path body;
    body.addEllipse(juce::Rectangle<float>(radius * 2, radius * 2).withCentre(centre));
    drawShadow(g, body, {1, 2}, 2, 0.6f);
    fillChrome(g, centre, radius);
    for (int i = 0; i < marks; ++i)
    {
        g.setColour(juce::Colours::black.withAlpha(0.55f));
        g.fillEllipse(juce::Rectangle<float>(1.6f, 1.6f)
                          .withCentre(polar(centre, radius * 0.55f,
                                            angle + twoPi * (float)i / (float)marks)));
    }
}

void drawHeadAssembly(juce::Graphics& g)
{
    // The bridge extends 22 pixels past the outer heads' centres, from x = 164 to 414.
    const juce::Rectangle<float> bridge(headXs[0] - 22.0f, tapeY + 8.0f,
                                        headXs[4] - headXs[0] + 44.0f, 28.0f);
    g.setColour(juce::Colours::black.withAlpha(0.55f));
    g.fillRoundedRectangle(bridge.translated(1.5f, 2.0f), 3.0f);
    fillBrushed(g, bridge, juce::Colour(0xff8c8f90), 9);
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    g.drawRoundedRectangle(bridge, 2.0f, 0.6f);

    for (int i = 0; i < 5; ++i)
    {
        const auto x = headXs[i];
        juce::Path head;
        // The head's rounded top reaches one pixel above the tape line, so the tape, drawn later,
        // passes across its front.
        head.addRoundedRectangle(x - 11.0f, tapeY - 1.0f, 22.0f, 26.0f, 5.0f, 5.0f, true, true,
                                 false, false);
        drawShadow(g, head, {1, 2}, 2, 0.6f);
        juce::ColourGradient metal(juce::Colour(0xff6c6f71), x - 11.0f, 0, juce::Colour(0xff7b7e80),
                                   x + 11.0f, 0, false);
        metal.addColour(0.35, juce::Colour(0xfff4f4f2));
        metal.addColour(0.6, juce::Colour(0xffb2b5b6));
        g.setGradientFill(metal);
        g.fillPath(head);
        g.setColour(juce::Colours::black.withAlpha(0.45f));
        g.strokePath(head, juce::PathStrokeType(0.5f));

        // The gap where the tape meets the head.
        g.setColour(i == 0 ? palette::meterRed : juce::Colour(0xff1e1f20));
        // The mark spans y = 30 to 36 and so starts just below the tape, whose stroke ends at
        // 29.6.
        g.fillRect(x - 0.6f, tapeY + 2.0f, 1.2f, 6.0f);

        // The head ends at y = 53 and the bridge at 64, which leaves the strip from 54 to 64 for
        // the legend.
        drawLegend(g, headLegends[i], {x - 14.0f, tapeY + 26.0f, 28.0f, 10.0f},
                   juce::Justification::centred, font(7.0f, Weight::bold, 0.1f), palette::blackInk);
    }
}

void drawTape(juce::Graphics& g, float phase)
{
    juce::Path path;
    // The path ends on the rims of the two packs, so it must use the same radii that drawTransport
    // passes to drawReel.
    path.startNewSubPath(polar(supplyReel, supplyPack, 1.15f));
    path.lineTo(rollerA.x, tapeY);
    path.lineTo(rollerB.x, tapeY);
    path.lineTo(takeUpReel.x - takeUpPack * 0.9f, tapeY);
    path.lineTo(polar(takeUpReel, takeUpPack, -1.2f));

    g.setColour(juce::Colours::black.withAlpha(0.45f));
    g.strokePath(path, juce::PathStrokeType(3.6f), juce::AffineTransform::translation(0.5f, 2.0f));
    g.setColour(palette::tapeBrown);
    g.strokePath(path, juce::PathStrokeType(3.2f));
    g.setColour(juce::Colours::white.withAlpha(0.12f));
    g.strokePath(path, juce::PathStrokeType(0.6f), juce::AffineTransform::translation(0.0f, -0.8f));

    // Grain on the tape that runs with it; it moves a whole number of periods per loop.
    const auto offset = std::fmod(phase * tapeTravelPerLoop, tapeGrainPeriod);
    // At frame 8 the travel is 8 / 30 * 64 = 17.07 and the offset 1.07, so the grain marks stand
    // at x = 123.07, 139.07 and so on. At frame 29 the offset is 13.87, one step of 2.13 short of
    // a full period, which is where frame 0 carries on.
    for (auto x = rollerA.x - tapeGrainPeriod + offset; x < rollerB.x; x += tapeGrainPeriod)
    {
        if (x < rollerA.x)
            continue;
        g.setColour(juce::Colours::white.withAlpha(0.12f));
        g.fillRect(x, tapeY - 1.2f, 5.0f, 0.7f);
        g.setColour(juce::Colours::black.withAlpha(0.18f));
        g.fillRect(x + 8.0f, tapeY + 0.4f, 3.0f, 0.6f);
    }
}
} // namespace

// The phase counts loops: 0 and 1 give the same picture, apart from rounding.
void drawTransport(juce::Graphics& g, float phase)
{
    drawDeck(g);
    drawHeadAssembly(g);

    // Everything turns by whole multiples of its symmetry each loop.
    drawRoller(g, rollerA, rollerRadius, twoPi * phase, 3);
    drawRoller(g, rollerB, rollerRadius, twoPi * phase, 3);
    // A single mark repeats only after a full turn, so the capstan has to make whole turns, here
    // two per loop.
    drawRoller(g, capstan, 2.5f, twoPi * 2.0f * phase, 1);
    // Drawn after heads and rollers, so that the tape runs in front of them, but before the pinch
    // roller and the reels, which lie over it.
    drawTape(g, phase);

    // The rubber pinch roller presses the tape onto the capstan.
    juce::Path rubber;
    rubber.addEllipse(juce::Rectangle<float>(17.0f, 17.0f).withCentre(pinchRoller));
    drawShadow(g, rubber, {1, 2}, 3, 0.7f);
    juce::ColourGradient black(juce::Colour(0xff3a3b3c), pinchRoller.x - 4, pinchRoller.y - 6,
                               juce::Colour(0xff080808), pinchRoller.x + 5, pinchRoller.y + 8,
                               true);
    g.setGradientFill(black);
    g.fillPath(rubber);
    fillChrome(g, pinchRoller, 3.0f);
    g.setColour(juce::Colours::white.withAlpha(0.5f));
    // The mark circles against the capstan's direction, because the two grip the tape from
    // opposite sides.
    g.fillEllipse(
        juce::Rectangle<float>(1.6f, 1.6f).withCentre(polar(pinchRoller, 5.5f, -twoPi * phase)));

    // A third of a turn is the smallest step that maps a reel onto itself; per loop the supply
    // reel makes one such step and the take-up reel two.
    drawReel(g, supplyReel, supplyPack, -twoPi / 3.0f * phase);
    drawReel(g, takeUpReel, takeUpPack, -twoPi * 2.0f / 3.0f * phase);
}

ArchiveContent makeWheels()
{
    ArchiveContent content;

    for (int frame = 0; frame < wheelsFrames; ++frame)
    {
        // The phase stops at 29 / 30; a frame at phase 1 would repeat frame 0 and make the loop
        // stutter.
        const auto phase = (float)frame / (float)wheelsFrames;
        // The picture can be opaque because drawDeck fills the whole area first.
        content.pictures.push_back({juce::String(frame), wheelsWidth, wheelsHeight, true,
                                    [phase](juce::Graphics& g) { drawTransport(g, phase); }});
    }

    return content;
}
} // namespace artwork

/*
 * Builds the pictures of a toggle switch and of a lamp as painters that run later, when a picture
 * is rendered. A toggle picture draws the nut and then the lever over it, with the look deciding
 * highlight, lever length and fading. A lamp picture stacks glow, bezel, lens and reflection from
 * back to front. Both use one square size and one centre point, so the pictures of an archive can
 * replace each other without the fixed parts moving.
 */
#include "Switches.h"

#include "Drawing.h"
#include "Palette.h"

namespace artwork
{
namespace
{
// With switchSize 33 this is (16.5, 16.5), the middle of the centre pixel.
const juce::Point<float> centre{switchSize / 2.0f, switchSize / 2.0f};

// The looks differ in what togglePicture derives from them: over brightens, pressed shortens the
// lever and disabled fades the whole drawing.
enum class Look
{
    normal,
    over,
    pressed,
    disabled
};

void drawNut(juce::Graphics& g, bool over)
{
    juce::Path collar;
    collar.addEllipse(juce::Rectangle<float>(19, 19).withCentre(centre));
    drawShadow(g, collar, {0, 2}, 3, 0.6f);

    g.setColour(juce::Colours::black.withAlpha(0.55f));
    g.fillPath(collar);

    juce::Path nut;
    // The start angle of 30 degrees turns the hexagon by half a side, so that flats rather than
    // corners face up and down.
    nut.addPolygon(centre, 6, 7.4f, juce::MathConstants<float>::pi / 6.0f);
    juce::ColourGradient metal(juce::Colour(0xfff0f0ee), centre.x - 5, centre.y - 7,
                               juce::Colour(0xff505356), centre.x + 6, centre.y + 8, false);
    metal.addColour(0.5, juce::Colour(0xffa9acad));
    g.setGradientFill(metal);
    g.fillPath(nut);
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    g.strokePath(nut, juce::PathStrokeType(0.5f));

    if (over)
    {
        // The ring of radius 9 runs along the collar's rim, outside the nut's corners at 7.4.
        g.setColour(palette::lampOn.withAlpha(0.35f));
        g.drawEllipse(juce::Rectangle<float>(18, 18).withCentre(centre), 1.2f);
    }

    g.setColour(juce::Colour(0xff2a2b2c));
    g.fillEllipse(juce::Rectangle<float>(6.5f, 6.5f).withCentre(centre));
}

// The lever seen from the front: its tip lies reach pixels above (negative: below) the pivot.
void drawLever(juce::Graphics& g, float reach, bool over, juce::Colour tipColour)
{
    // Screen y grows downwards, hence the minus: a reach of 9.5 puts the tip at y = 7, a reach of
    // -9.5 at y = 26.
    const auto tip = centre.translated(0.0f, -reach);
    const auto direction = reach >= 0 ? -1.0f : 1.0f;

    juce::Path shaft;
    shaft.startNewSubPath(centre.x - 2.2f, centre.y);
    shaft.lineTo(tip.x - 1.4f, tip.y);
    shaft.lineTo(tip.x + 1.4f, tip.y);
    shaft.lineTo(centre.x + 2.2f, centre.y);
    shaft.closeSubPath();

    // The ball's centre sits 0.6 beyond the tip, away from the pivot, so it caps the shaft in both
    // positions.
    juce::Path ball;
    ball.addEllipse(
        juce::Rectangle<float>(5.6f, 5.6f).withCentre(tip.translated(0, direction * 0.6f)));

    // Shaft and ball cast one joint shadow; two separate ones would darken where they overlap.
    juce::Path whole(shaft);
    whole.addPath(ball);
    drawShadow(g, whole, {2, 3}, 2, 0.55f);

    const auto bright = over ? juce::Colour(0xffffffff) : juce::Colour(0xfff2f2f0);
    // Both end points share y = 0, so the sheen runs across the shaft and looks the same for up
    // and down.
    juce::ColourGradient metal(juce::Colour(0xff6b6e70), centre.x - 2.6f, 0,
                               juce::Colour(0xff8a8d8f), centre.x + 2.6f, 0, false);
    metal.addColour(0.42, bright);
    g.setGradientFill(metal);
    g.fillPath(shaft);

    // A fully transparent tipColour selects chrome, which reuses the shaft's bright tone;
    // otherwise both shades of the ball derive from tipColour.
    const auto bakelite = !tipColour.isTransparent();
    juce::ColourGradient ballMetal(bakelite ? tipColour.brighter(over ? 0.9f : 0.6f) : bright,
                                   tip.x - 1.5f, tip.y - 2.0f,
                                   bakelite ? tipColour.darker(0.5f) : juce::Colour(0xff55585a),
                                   tip.x + 2.5f, tip.y + 3.0f, true);
    g.setGradientFill(ballMetal);
    g.fillPath(ball);
    g.setColour(juce::Colours::black.withAlpha(0.4f));
    g.strokePath(ball, juce::PathStrokeType(0.4f));
}

Picture togglePicture(const juce::String& key, bool up, Look look, juce::Colour tipColour)
{
    // The painter outlives this call, so it captures its settings by value.
    return {key, switchSize, switchSize, false,
            [up, look, tipColour](juce::Graphics& g)
            {
                const auto over = look == Look::over;
                const auto reach = look == Look::pressed ? 5.0f : 9.5f;

                // One layer fades nut and lever together; fading them singly would let the nut
                // show through the lever.
                if (look == Look::disabled)
                    g.beginTransparencyLayer(0.4f);

                drawNut(g, over);
                drawLever(g, up ? reach : -reach, over, tipColour);

                if (look == Look::disabled)
                    g.endTransparencyLayer();
            }};
}
} // namespace

ArchiveContent makeToggleSwitch(juce::Colour tipColour)
{
    ArchiveContent content;

    // Yields eight pictures, the four "up" ones first; the normal look has no key suffix.
    for (const auto up : {true, false})
    {
        const juce::String name = up ? "up" : "down";
        content.pictures.push_back(togglePicture(name, up, Look::normal, tipColour));
        content.pictures.push_back(togglePicture(name + "_over", up, Look::over, tipColour));
        content.pictures.push_back(togglePicture(name + "_pressed", up, Look::pressed, tipColour));
        content.pictures.push_back(
            togglePicture(name + "_disabled", up, Look::disabled, tipColour));
    }

    return content;
}

ArchiveContent makeLamp()
{
    ArchiveContent content;

    // Unlit comes first, so that a picture's key equals its index.
    for (const auto lit : {false, true})
        content.pictures.push_back(
            {lit ? "1" : "0", switchSize, switchSize, false,
             [lit](juce::Graphics& g)
             {
                 if (lit)
                 {
                     // The glow reaches zero alpha at radius 16.5, exactly the picture's edge, so
                     // the square does not cut it off.
                     juce::ColourGradient glow(palette::lampOn.withAlpha(0.55f), centre.x, centre.y,
                                               palette::lampOn.withAlpha(0.0f), centre.x + 16.5f,
                                               centre.y, true);
                     g.setGradientFill(glow);
                     g.fillEllipse(juce::Rectangle<float>(33, 33).withCentre(centre));
                 }

                 juce::Path bezel;
                 bezel.addEllipse(juce::Rectangle<float>(18, 18).withCentre(centre));
                 drawShadow(g, bezel, {0, 2}, 3, lit ? 0.3f : 0.6f);
                 fillChrome(g, centre, 9.0f);
                 g.setColour(juce::Colours::black.withAlpha(0.8f));
                 g.fillEllipse(juce::Rectangle<float>(13.5f, 13.5f).withCentre(centre));

                 const auto lens = juce::Rectangle<float>(12, 12).withCentre(centre);
                 juce::ColourGradient glass(
                     lit ? palette::lampHot : palette::lampOff.brighter(0.5f), centre.x,
                     centre.y - 1.0f,
                     lit ? palette::lampOn.darker(0.2f) : palette::lampOff.darker(0.6f),
                     centre.x + 6.5f, centre.y + 4.0f, true);
                 // Lit glass gets a third stop, passing from the hot centre through lampOn to a
                 // darker rim.
                 if (lit)
                     glass.addColour(0.45, palette::lampOn);
                 g.setGradientFill(glass);
                 g.fillEllipse(lens);

                 // Facets of the jewel.
                 g.setColour(juce::Colours::black.withAlpha(lit ? 0.12f : 0.3f));
                 // 1.0472 radians is a sixth of a turn, so the six lines are evenly spaced; they
                 // end at the lens radius of 6.
                 for (int i = 0; i < 6; ++i)
                     g.drawLine(juce::Line<float>(centre, polar(centre, 6.0f, (float)i * 1.0472f)),
                                0.35f);

                 g.setColour(juce::Colours::white.withAlpha(lit ? 0.8f : 0.45f));
                 g.fillEllipse(juce::Rectangle<float>(3.2f, 2.2f)
                                   .withCentre(centre.translated(-2.3f, -2.8f)));
             }});

    return content;
}
} // namespace artwork

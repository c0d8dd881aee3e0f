/*
 * Paints the panel backgrounds: two echo sections, a master strip, and a top strip with its window
 * open or closed. The painters lay down a full plate first and then add scales, legends and
 * recesses at fixed pixel positions. Tables of KnobPlace drive the knob markings, so a row is
 * handled by one loop over drawKnobScale and drawKnobLegend. The knobs themselves are not painted
 * here. makeBackgrounds ties the painters to names and sizes, and they run when the pictures are
 * rendered.
 */
#include "Panels.h"

#include "Drawing.h"
#include "Knobs.h"
#include "Palette.h"
#include "Wheels.h"

namespace artwork
{
namespace
{
// Picks the branch in drawKnobScale. selector and stereoMode share the three-position scale and
// differ in their words; numbered and centred share the eleven ticks and differ in their end
// marks.
enum class Scale
{
    numbered,  // ticks 0 to 10
    centred,   // "-" and "+" with a centre mark
    selector,  // ECHO / REP / SWELL
    stereoMode // MONO / CROSS / VERB
};

// x and y are the top left corner of a knobSize square, not its centre. legend points to a string
// literal, so nothing has to be freed.
struct KnobPlace
{
    int x, y;
    const char* legend;
    Scale scale;
};

// Widget places of the editor's panels (logical pixels, relative to the panel).
const KnobPlace monoKnobs[] = {
    {207, 48, "INPUT", Scale::numbered}, {279, 48, "SWELL", Scale::numbered},
    {351, 48, "TIME", Scale::numbered},  {539, 48, "MIX", Scale::numbered},
    {611, 48, "TONE", Scale::centred},   {683, 48, "MODE", Scale::selector}};
// One pixel lower than the mono row, as is the square well that drawStereo places between the
// knobs.
const KnobPlace stereoKnobs[] = {{243, 49, "SWELL", Scale::numbered},
                                 {315, 49, "2ND TIME", Scale::numbered},
                                 {575, 49, "STEREO", Scale::stereoMode},
                                 {647, 49, "MODE", Scale::selector}};
// The two FREQ, GAIN and Q groups are the EQ bands. Their first x values, 243 and 504, are
// repeated in drawMaster for the band titles, so the two places must change together.
const KnobPlace masterKnobs[] = {
    {100, 25, "WOW", Scale::numbered},  {171, 25, "NOISE", Scale::numbered},
    {243, 25, "FREQ", Scale::numbered}, {315, 25, "GAIN", Scale::centred},
    {387, 25, "Q", Scale::numbered},    {504, 25, "FREQ", Scale::numbered},
    {576, 25, "GAIN", Scale::centred},  {648, 25, "Q", Scale::numbered},
    {790, 25, "OUTPUT", Scale::centred}};

float knobAngle(float proportion)
{
    // 0 gives -135 degrees, 0.5 straight up and 1 gives 135 degrees. Values outside 0 to 1 are not
    // clamped.
    return knobStartAngle + (knobEndAngle - knobStartAngle) * proportion;
}

void drawKnobScale(juce::Graphics& g, const KnobPlace& place, juce::Colour ink)
{
    // Half a knobSize in from the corner: a place at (207, 48) has its centre at (242, 83). The
    // marks start 23.5 or more from there, outside the knob's 21-pixel skirt.
    const juce::Point<float> centre{place.x + knobSize / 2.0f, place.y + knobSize / 2.0f};
    g.setColour(ink);

    if (place.scale == Scale::selector || place.scale == Scale::stereoMode)
    {
        const char* const selector[] = {"ECHO", "REP", "SWELL"};
        const char* const stereo[] = {"MONO", "CROSS", "VERB"};
        // The names are listed from left to right, in step with the angles below.
        const auto* names = place.scale == Scale::selector ? selector : stereo;

        for (int i = 0; i < 3; ++i)
        {
            // Gives -0.75, 0 and 0.75. selectorSpread is shared with the knob header, so a knob
            // turned by the same constant points at these marks.
            const auto angle = -selectorSpread + selectorSpread * (float)i;
            g.drawLine({polar(centre, 25.0f, angle), polar(centre, 28.5f, angle)}, 1.0f);
            // The middle name is lifted by one pixel and the outer two lowered by half, which
            // separates them a little around the top of the arc.
            const auto at = polar(centre, 33.5f, angle).translated(0.0f, i == 1 ? -1.0f : 0.5f);
            drawLegend(g, names[i], juce::Rectangle<float>(34, 8).withCentre(at),
                       juce::Justification::centred, font(6.2f, Weight::bold, 0.05f), ink);
        }
        // Stepped knobs end here, before the eleven ticks and the end marks.
        return;
    }

    for (int i = 0; i <= 10; ++i)
    {
        // Eleven ticks over 270 degrees stand 27 degrees apart, and tick 5 points straight up.
        const auto angle = knobAngle((float)i / 10.0f);
        // True for 0, 5 and 10, which get longer, thicker and fully opaque ticks.
        const auto major = i % 5 == 0;
        g.setColour(ink.withAlpha(major ? 1.0f : 0.8f));
        g.drawLine({polar(centre, 23.5f, angle), polar(centre, major ? 28.5f : 26.5f, angle)},
                   major ? 1.0f : 0.6f);
    }

    // At 135 degrees either side of up these points lie about 21 pixels sideways and 21 below the
    // centre, just past the end ticks.
    const auto low = polar(centre, 30.0f, knobStartAngle),
               high = polar(centre, 30.0f, knobEndAngle);
    const auto numbers = place.scale == Scale::numbered;
    // The signs are set larger than the digits, which would be crowded at that size.
    const auto legendFont = font(numbers ? 6.5f : 9.0f, Weight::bold);
    // 0x2013 is the en dash, used as a minus sign. Building it from its code keeps the source free
    // of non-ASCII text.
    drawLegend(g, numbers ? "0" : juce::String::charToString(0x2013),
               juce::Rectangle<float>(10, 9).withCentre(low.translated(-1, 1)),
               juce::Justification::centred, legendFont, ink);
    drawLegend(g, numbers ? "10" : "+",
               juce::Rectangle<float>(12, 9).withCentre(high.translated(1, 1)),
               juce::Justification::centred, legendFont, ink);
}

void drawKnobLegend(juce::Graphics& g, const KnobPlace& place, juce::Colour ink, float y)
{
    // Six pixels wider than the knob on either side, so longer words have room and the text stays
    // centred under it.
    drawLegend(g, place.legend, {(float)place.x - 6, y, knobSize + 12.0f, 11.0f},
               juce::Justification::centred, font(8.5f, Weight::bold, 0.12f), ink);
}

void drawScrews(juce::Graphics& g, juce::Rectangle<float> plate, int seed)
{
    // The seed affects just the slot angles. Half a turn is enough range, because a slot looks the
    // same after turning by pi.
    juce::Random random(seed);
    const auto inset = 9.0f;
    // The four centres lie 9 pixels in from both edges of their corner.
    for (const auto& corner : {plate.getTopLeft().translated(inset, inset),
                               plate.getTopRight().translated(-inset, inset),
                               plate.getBottomLeft().translated(inset, -inset),
                               plate.getBottomRight().translated(-inset, -inset)})
        drawScrew(g, corner, 3.6f, random.nextFloat() * juce::MathConstants<float>::pi);
}

// A recessed well behind a widget, as if the panel were pressed in around it.
void drawWell(juce::Graphics& g, juce::Rectangle<float> area, float corner)
{
    g.setColour(juce::Colours::black.withAlpha(0.28f));
    g.fillRoundedRectangle(area, corner);
    g.setColour(juce::Colours::white.withAlpha(0.08f));
    // The light line is 0.6 lower than the dark outline drawn after it, so it shows along the
    // bottom lip as if lit from above.
    g.drawRoundedRectangle(area.translated(0, 0.6f), corner, 0.6f);
    g.setColour(juce::Colours::black.withAlpha(0.35f));
    g.drawRoundedRectangle(area, corner, 0.6f);
}

void drawSectionTitle(juce::Graphics& g, const juce::String& title, const juce::String& subtitle,
                      float x, float y)
{
    // Title, rule and subtitle hang from one y: the rule lies 27 pixels below it and the subtitle
    // starts at 30.
    drawLegend(g, title, {x, y, 170, 24}, juce::Justification::left,
               font(21.0f, Weight::bold, 0.22f), palette::cream);
    g.setColour(palette::cream.withAlpha(0.7f));
    g.fillRect(x + 1.0f, y + 27.0f, 140.0f, 0.8f);
    drawLegend(g, subtitle, {x, y + 30, 170, 12}, juce::Justification::left,
               font(8.0f, Weight::semibold, 0.18f), palette::cream.withAlpha(0.85f));
}

// The head switch columns shared by both echo sections: REC and PLAY with LINK between.
void drawHeadColumns(juce::Graphics& g, int linkLampY, int linkSwitchY)
{
    const auto ink = palette::cream;
    // The well and the headings are fixed for both sections. The two parameters move just the LINK
    // legend and the line between lamp and switch.
    drawWell(g, {769, 14, 113, 140}, 6.0f);
    drawLegend(g, "REC", {773, 3, 33, 11}, juce::Justification::centred,
               font(8.0f, Weight::bold, 0.12f), ink);
    drawLegend(g, "PLAY", {841, 3, 41, 11}, juce::Justification::centred,
               font(8.0f, Weight::bold, 0.12f), ink);
    // Starts 34 pixels below the top of the switch: 100 for mono, where linkSwitchY is 66.
    drawLegend(g, "LINK", {805, (float)linkSwitchY + 34, 41, 11}, juce::Justification::centred,
               font(7.5f, Weight::bold, 0.12f), ink);

    // Four rows of 33 pixels from y 18 end at 150, inside the well, whose bottom is at 154. Labels
    // count from 1.
    for (int i = 0; i < 4; ++i)
        drawLegend(g, juce::String(i + 1), {756, 18.0f + 33.0f * (float)i, 12, 33},
                   juce::Justification::centred, font(9.0f, Weight::bold), ink);

    g.setColour(ink.withAlpha(0.5f));
    // Joins the lamp to the switch down the middle of the well. For mono it runs from 63 to 69 and
    // for stereo from 65 to 71.
    g.drawLine(825.5f, (float)linkLampY + 30.0f, 825.5f, (float)linkSwitchY + 3.0f, 0.7f);
}

void drawEnamelPlate(juce::Graphics& g, int height, int seed)
{
    // Covers the panel from edge to edge, so it must come before anything else on it. The one seed
    // sets both the speckle and the screw slots.
    const juce::Rectangle<float> plate(0, 0, panelWidth, (float)height);
    fillEnamel(g, plate, palette::enamel, seed);
    drawBevel(g, plate, 1.5f, true);
    drawScrews(g, plate, seed);
}

// An engraved diagram of the tape loop passing the record head and the four playback heads.
void drawTapeDiagram(juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto ink = palette::cream.withAlpha(0.75f);
    // Leaves 12 pixels under the loop for the heads and their legends. An area 46 high gives a
    // loop of 34.
    const auto loop = area.withTrimmedBottom(12.0f);
    juce::Path path;
    // A corner radius of half the height turns the ends into semicircles.
    path.addRoundedRectangle(loop, loop.getHeight() / 2.0f);
    g.setColour(ink);
    g.strokePath(path, juce::PathStrokeType(1.0f));

    // The loop runs clockwise: an arrow on its top edge.
    const auto arrowX = loop.getCentreX(), arrowY = loop.getY();
    juce::Path arrow;
    // Points right on the top edge, which is what makes the loop read as clockwise.
    arrow.addTriangle(arrowX + 4.0f, arrowY, arrowX - 2.0f, arrowY - 3.0f, arrowX - 2.0f,
                      arrowY + 3.0f);
    g.fillPath(arrow);

    const char* const legends[] = {"R", "1", "2", "3", "4"};
    for (int i = 0; i < 5; ++i)
    {
        // Spreads the five heads along the straight part of the bottom edge. For the mono loop,
        // 132 wide and 34 high from x 30, that part runs from 47 to 145, so the heads stand 24.5
        // apart.
        const auto x = loop.getX() + loop.getHeight() / 2.0f +
                       (loop.getWidth() - loop.getHeight()) * (float)i / 4.0f;
        // Set again on each pass because drawLegend leaves its own ink in the context. The record
        // head comes first and is red.
        g.setColour(i == 0 ? palette::meterRed.brighter(0.3f) : ink);
        g.fillRoundedRectangle(x - 3.0f, loop.getBottom() - 2.0f, 6.0f, 5.0f, 1.0f);
        drawLegend(g, legends[i], {x - 6.0f, loop.getBottom() + 3.0f, 12.0f, 9.0f},
                   juce::Justification::centred, font(7.0f, Weight::bold), ink);
    }
}

void drawMono(juce::Graphics& g)
{
    drawEnamelPlate(g, monoHeight, 2);
    drawSectionTitle(g, "MONO", "ECHO SECTION", 26, 34);
    drawTapeDiagram(g, {30.0f, 100.0f, 132.0f, 46.0f});

    for (const auto& place : monoKnobs)
    {
        drawKnobScale(g, place, palette::cream);
        // The legend starts at the bottom of the knob's 70-pixel square: y 118 in this row.
        drawKnobLegend(g, place, palette::cream, (float)place.y + 70.0f);
    }

    // A square well in the gap between TIME, whose square ends at x 421, and MIX, which starts at
    // 539.
    drawWell(g, {441, 44, 78, 78}, 6.0f);
    drawHeadColumns(g, 33, 66);

    // Tempo sync row: lamp, switch and the note-length window.
    drawWell(g, {333, 136, 184, 30}, 6.0f);
    drawLegend(g, "SYNC", {405, 137, 48, 29}, juce::Justification::centred,
               font(8.0f, Weight::bold, 0.12f), palette::cream);
    g.setColour(juce::Colour(0xff0d0f0e));
    g.fillRoundedRectangle(455, 140, 50, 21, 3.0f);
    // The light outline is half a pixel lower than the dark fill, so the window seems set into the
    // well.
    g.setColour(juce::Colours::white.withAlpha(0.18f));
    g.drawRoundedRectangle(455, 140.5f, 50, 21, 3.0f, 0.6f);
}

// Two engraved channels spreading from the centre: the stereo section's emblem.
void drawStereoEmblem(juce::Graphics& g, juce::Point<float> centre)
{
    const auto ink = palette::cream.withAlpha(0.75f);
    // Set once for both sides. drawLegend finishes by setting this ink again, so the second set of
    // waves and the centre dot keep the colour.
    g.setColour(ink);
    // side mirrors the drawing: -1 gives the left channel, 1 the right.
    for (const auto side : {-1.0f, 1.0f})
    {
        for (int i = 1; i <= 3; ++i)
        {
            juce::Path wave;
            const auto r = 7.0f * (float)i;
            // The radii are 7, 14 and 21 about a point 8 pixels out from the centre. Multiplying
            // the angles by side reflects the arc across the vertical, so both halves open
            // outwards.
            wave.addCentredArc(centre.x + side * 8.0f, centre.y, r, r, 0, side * 0.55f, side * 2.6f,
                               true);
            g.strokePath(wave, juce::PathStrokeType(0.9f));
        }
        // At 36 pixels the letters stand clear of the widest wave, which reaches 29.
        drawLegend(g, side < 0 ? "L" : "R",
                   juce::Rectangle<float>(12, 10).withCentre(centre.translated(side * 36.0f, 0)),
                   juce::Justification::centred, font(8.0f, Weight::bold), ink);
    }
    g.fillEllipse(juce::Rectangle<float>(4, 4).withCentre(centre));
}

void drawStereo(juce::Graphics& g)
{
    drawEnamelPlate(g, stereoHeight, 3);
    drawSectionTitle(g, "STEREO", "ECHO SECTION", 26, 34);
    // Centred on x 96, the same as the tape diagram in the mono section, so the two emblems line
    // up when the panels share a left edge.
    drawStereoEmblem(g, {96.0f, 118.0f});

    for (const auto& place : stereoKnobs)
    {
        drawKnobScale(g, place, palette::cream);
        drawKnobLegend(g, place, palette::cream, (float)place.y + 70.0f);
    }

    drawWell(g, {441, 45, 78, 78}, 6.0f);
    // Two pixels lower than in the mono section for both the lamp and the switch.
    drawHeadColumns(g, 35, 68);
}

void drawMaster(juce::Graphics& g)
{
    const juce::Rectangle<float> plate(0, 0, panelWidth, masterHeight);
    fillBrushed(g, plate, palette::aluminium, 4);
    drawBevel(g, plate, 1.5f, true);
    drawScrews(g, plate, 4);

    // This strip is light metal, so its scales and legends are dark where the enamel sections use
    // cream.
    const auto ink = palette::blackInk;
    drawLegend(g, "MASTER", {24, 38, 80, 20}, juce::Justification::left,
               font(13.0f, Weight::bold, 0.2f), ink);

    for (const auto& place : masterKnobs)
    {
        drawKnobScale(g, place, ink);
        drawKnobLegend(g, place, ink, (float)place.y + 70.0f);
    }

    // EQ bands and their switch; the stereo section's switch; separators.
    for (const auto& [x, title] :
         {std::pair<float, const char*>{243.0f, "EQ  1"}, {504.0f, "EQ  2"}})
    {
        // Two lines flank the title and leave a gap for it. For x 243 they run from 247 to 323 and
        // from 377 to 453, with the title between 325 and 375.
        g.setColour(ink.withAlpha(0.6f));
        g.drawLine(x + 4, 9.0f, x + 80.0f, 9.0f, 0.7f);
        g.drawLine(x + 134.0f, 9.0f, x + 210.0f, 9.0f, 0.7f);
        drawLegend(g, title, {x + 82.0f, 3.0f, 50.0f, 12.0f}, juce::Justification::centred,
                   font(8.0f, Weight::bold, 0.15f), ink);
    }

    drawLegend(g, "EQ", {457, 82, 45, 11}, juce::Justification::centred,
               font(8.0f, Weight::bold, 0.12f), ink);
    drawLegend(g, "STEREO", {727, 82, 53, 11}, juce::Justification::centred,
               font(8.0f, Weight::bold, 0.12f), ink);

    for (const auto x : {163.0f, 236.0f, 722.0f, 784.0f})
    {
        // A dark stripe with a light one directly to its right looks like a groove cut into the
        // metal.
        g.setColour(juce::Colours::black.withAlpha(0.25f));
        g.fillRect(x, 18.0f, 0.8f, 80.0f);
        g.setColour(juce::Colours::white.withAlpha(0.45f));
        g.fillRect(x + 0.8f, 18.0f, 0.8f, 80.0f);
    }
}

// Placed in strip coordinates and used for both states, so the open transport and the closed lid
// fill the same opening.
const juce::Rectangle<float> window{148, 33, wheelsWidth, wheelsHeight};

void drawStrip(juce::Graphics& g, bool open)
{
    const juce::Rectangle<float> plate(0, 0, panelWidth, stripHeight);
    fillEnamel(g, plate, palette::enamelDark, 1);
    drawBevel(g, plate, 1.5f, true);
    drawScrews(g, plate, 1);

    // Three legends share the band above the window. Centring one and aligning the others to the
    // left and right keeps them apart.
    drawLegend(g, "Zel MIRVANE", {148, 4, 634, 26}, juce::Justification::centred,
               font(19.0f, Weight::bold, 0.16f), palette::cream);
    drawLegend(g, "CALVENOR", {156, 9, 200, 16}, juce::Justification::left,
               font(8.5f, Weight::bold, 0.3f), palette::cream.withAlpha(0.8f));
    drawLegend(g, "MULTI-HEAD ECHO", {574, 9, 200, 16}, juce::Justification::right,
               font(8.5f, Weight::bold, 0.3f), palette::cream.withAlpha(0.8f));

    // Ventilation slots either side of the transport.
    for (const auto x0 : {28.0f, 804.0f})
        for (int i = 0; i < 7; ++i)
        {
            // Seven slots 11 pixels apart, from y 34 to 104.5. The columns cover x 28 to 126 and
            // 804 to 902.
            const juce::Rectangle<float> slot(x0, 34.0f + 11.0f * (float)i, 98.0f, 4.5f);
            g.setColour(juce::Colours::black.withAlpha(0.7f));
            g.fillRoundedRectangle(slot, 2.25f);
            g.setColour(juce::Colours::white.withAlpha(0.12f));
            // A light line just under the slot gives it a lower lip.
            g.drawLine(slot.getX() + 2, slot.getBottom() + 0.4f, slot.getRight() - 2,
                       slot.getBottom() + 0.4f, 0.6f);
        }

    // Chrome trim around the transport window.
    const auto trim = window.expanded(4.0f);
    juce::ColourGradient chrome(palette::chromeLight, 0, trim.getY(), palette::chromeDark, 0,
                                trim.getBottom(), false);
    chrome.addColour(0.5, palette::chromeMid);
    g.setGradientFill(chrome);
    // Filled as a whole plate 4 pixels larger than the window on each side. The transport or the
    // lid then covers the middle and leaves a chrome frame.
    g.fillRoundedRectangle(trim, 5.0f);

    if (open)
    {
        const juce::Graphics::ScopedSaveState state(g);
        // The clip comes before the translation because window is in strip coordinates; afterwards
        // it would be shifted twice. The saved state undoes both on return.
        g.reduceClipRegion(window.toNearestInt());
        // Moves the origin to the window's top left corner for drawTransport.
        g.addTransform(juce::AffineTransform::translation(window.getX(), window.getY()));
        drawTransport(g, 0.0f);
        // Without this return the lid would be painted over the transport.
        return;
    }

    // The closed lid: smoked perforated cover.
    juce::ColourGradient lid(juce::Colour(0xff3a3d3e), 0, window.getY(), juce::Colour(0xff17191a),
                             0, window.getBottom(), false);
    g.setGradientFill(lid);
    g.fillRoundedRectangle(window, 3.0f);
    // Rows are 6 pixels apart, so the remainder of y by 12 alternates between below 6 and not.
    // From y 41 it is 5, then 11, then 5 again. Rows below 6 shift right by 3, half the hole
    // spacing, which staggers the holes.
    for (float y = window.getY() + 8; y < window.getBottom() - 6; y += 6.0f)
        for (float x = window.getX() + 10 + (std::fmod(y, 12.0f) < 6.0f ? 3.0f : 0.0f);
             x < window.getRight() - 8; x += 6.0f)
        {
            g.setColour(juce::Colours::black.withAlpha(0.75f));
            g.fillEllipse(x, y, 2.4f, 2.4f);
            g.setColour(juce::Colours::white.withAlpha(0.07f));
            // A faint sliver in the lower part of the hole, like light caught on its edge.
            g.fillEllipse(x + 0.3f, y + 1.5f, 2.0f, 1.0f);
        }

    const juce::Rectangle<float> badge(window.getCentreX() - 70, window.getCentreY() - 13, 140, 26);
    juce::ColourGradient badgeMetal(palette::chromeLight, 0, badge.getY(),
                                    palette::chromeMid.darker(0.3f), 0, badge.getBottom(), false);
    // The shadow goes first, and the gradient is set after it because setColour replaces the
    // current fill.
    g.setColour(juce::Colours::black.withAlpha(0.6f));
    g.fillRoundedRectangle(badge.translated(1, 2), 4.0f);
    g.setGradientFill(badgeMetal);
    g.fillRoundedRectangle(badge, 4.0f);
    drawLegend(g, "TAPE TRANSPORT", badge, juce::Justification::centred,
               font(9.5f, Weight::bold, 0.25f), palette::blackInk);
}
} // namespace

ArchiveContent makeBackgrounds()
{
    ArchiveContent content;
    // drawMono, drawStereo and drawMaster take just the graphics context, so they serve directly
    // as painters. drawStrip also needs its flag and is wrapped in a lambda.
    content.pictures.push_back({"mono", panelWidth, monoHeight, true, drawMono});
    content.pictures.push_back({"stereo", panelWidth, stereoHeight, true, drawStereo});
    content.pictures.push_back({"master", panelWidth, masterHeight, true, drawMaster});
    // Both top pictures come from drawStrip at one size and with one seed, so speckle, screws and
    // trim match and the two differ just inside the window.
    content.pictures.push_back({"top_closed", panelWidth, stripHeight, true,
                                [](juce::Graphics& g) { drawStrip(g, false); }});
    content.pictures.push_back(
        {"top_open", panelWidth, stripHeight, true, [](juce::Graphics& g) { drawStrip(g, true); }});
    return content;
}
} // namespace artwork

/*
 * Builds knob animations as lists of pictures, one per frame. makeKnob works out the frame's angle
 * and stores a closure that paints the knob at that angle when it is run. A skirted knob is
 * painted from back to front as shadow, skirt and cap, while the pointer knob has a painter of its
 * own. Index lines, notches and bars turn with the angle, but the gradients are fixed in picture
 * coordinates, so the light stands still while the knob moves.
 */
#include "Knobs.h"

#include "Drawing.h"
#include "Palette.h"

namespace artwork
{
namespace
{
// With knobSize 70 this is (35, 35), the point that the parts are placed on and turned about.
const juce::Point<float> centre{knobSize / 2.0f, knobSize / 2.0f};
constexpr float skirtRadius = 21.0f, capRadius = 14.5f;
constexpr int numKnurls = 30;

void drawSkirt(juce::Graphics& g, float angle)
{
    // The skirt's light does not turn; its index line does.
    juce::ColourGradient metal(juce::Colour(0xffe9eaea), centre.x - 12, centre.y - 16,
                               juce::Colour(0xff4c4f51), centre.x + 10, centre.y + 22, true);
    metal.addColour(0.5, juce::Colour(0xffa2a5a6));
    g.setGradientFill(metal);
    g.fillEllipse(juce::Rectangle<float>(skirtRadius * 2, skirtRadius * 2).withCentre(centre));

    // Spun-metal rings.
    for (float r = capRadius + 1.0f; r < skirtRadius - 0.5f; r += 1.1f)
    {
        // The radii run 15.5, 16.6, 17.7, 18.8 and 19.9, so five rings fill the band between cap
        // and skirt edge.
        g.setColour(juce::Colours::black.withAlpha(0.05f));
        g.drawEllipse(juce::Rectangle<float>(r * 2, r * 2).withCentre(centre), 0.35f);
    }

    g.setColour(juce::Colours::black.withAlpha(0.6f));
    // Reducing by 0.3, half the stroke width, keeps the outline inside the skirt.
    g.drawEllipse(
        juce::Rectangle<float>(skirtRadius * 2, skirtRadius * 2).withCentre(centre).reduced(0.3f),
        0.6f);

    juce::Path index;
    // Drawn pointing up from the origin, then turned. It spans 20.2 down to 13.1 pixels from the
    // centre. The inner end lies under the cap's 14.5 radius, so drawing the cap later hides it
    // without a gap.
    index.addRoundedRectangle(-1.1f, -skirtRadius + 0.8f, 2.2f, skirtRadius - capRadius + 0.6f,
                              1.0f);
    index.applyTransform(juce::AffineTransform::rotation(angle).translated(centre));
    g.setColour(juce::Colours::black.withAlpha(0.45f));
    // The offset is applied after the rotation, so the shadow falls down and to the right at any
    // angle.
    g.fillPath(index, juce::AffineTransform::translation(0.3f, 0.5f));
    g.setColour(palette::cream);
    g.fillPath(index);
}

void drawCap(juce::Graphics& g, float angle, juce::Colour capColour)
{
    const auto area = juce::Rectangle<float>(capRadius * 2, capRadius * 2).withCentre(centre);
    juce::Path cap;
    cap.addEllipse(area);
    // Falls on the skirt, which therefore has to be painted first.
    drawShadow(g, cap, {0, 2}, 3, 0.6f);

    // Knurled rim: notches that turn with the knob.
    juce::Path knurls;
    for (int i = 0; i < numKnurls; ++i)
    {
        // Thirty notches stand 12 degrees apart, counted from the knob's angle: notch 5 is 60
        // degrees further on.
        const auto a = angle + juce::MathConstants<float>::twoPi * (float)i / numKnurls;
        // The wide end lies 0.4 outside the rim and the tip 1.6 inside it, at radius 12.9.
        knurls.addTriangle(polar(centre, capRadius + 0.4f, a - 0.05f),
                           polar(centre, capRadius + 0.4f, a + 0.05f),
                           polar(centre, capRadius - 1.6f, a));
    }

    juce::ColourGradient body(capColour.brighter(0.6f), centre.x - 6, centre.y - 10,
                              capColour.darker(0.6f), centre.x + 6, centre.y + 14, true);
    g.setGradientFill(body);
    g.fillPath(cap);
    // The notches go over the body but before the top face. That face has radius 11.9, so it
    // leaves their tips visible.
    g.setColour(juce::Colours::black.withAlpha(0.55f));
    g.fillPath(knurls);

    // Top face, slightly dished.
    const auto top = area.reduced(2.6f);
    // Dark above and bright below, the reverse of the body's light, makes the face read as hollow.
    juce::ColourGradient face(capColour.darker(0.3f), top.getCentreX(), top.getY(),
                              capColour.brighter(0.35f), top.getCentreX(), top.getBottom(), false);
    g.setGradientFill(face);
    g.fillEllipse(top);
    g.setColour(juce::Colours::white.withAlpha(0.18f));
    g.drawEllipse(top, 0.5f);

    // Specular highlight.
    juce::ColourGradient shine(juce::Colours::white.withAlpha(0.35f), centre.x - 4, centre.y - 8,
                               juce::Colours::transparentWhite, centre.x - 4, centre.y + 1, false);
    g.setGradientFill(shine);
    // Covers roughly the upper half of the face, where shine fades from white to transparent.
    g.fillEllipse(top.withTrimmedBottom(top.getHeight() * 0.45f).reduced(2.5f, 0.5f));

    juce::Path pointer;
    // Runs from 12.5 to 3 pixels from the centre, so its outer end passes the face's edge by 0.6
    // and reaches the rim.
    pointer.addRoundedRectangle(-0.9f, -capRadius + 2.0f, 1.8f, capRadius - 5.0f, 0.9f);
    pointer.applyTransform(juce::AffineTransform::rotation(angle).translated(centre));
    g.setColour(palette::cream);
    g.fillPath(pointer);
}

void drawSkirted(juce::Graphics& g, float angle, juce::Colour capColour)
{
    juce::Path outline;
    outline.addEllipse(juce::Rectangle<float>(skirtRadius * 2, skirtRadius * 2).withCentre(centre));
    drawShadow(g, outline, {1, 3}, 4, 0.7f);
    drawSkirt(g, angle);
    drawCap(g, angle, capColour);
}

// A tapered bar over a round base, pointing along angle.
void drawPointerKnob(juce::Graphics& g, float angle)
{
    juce::Path base;
    base.addEllipse(juce::Rectangle<float>(30, 30).withCentre(centre));
    drawShadow(g, base, {1, 3}, 4, 0.7f);

    juce::ColourGradient baseBody(palette::bakeliteLight, centre.x - 8, centre.y - 12,
                                  palette::bakelite, centre.x + 8, centre.y + 14, true);
    g.setGradientFill(baseBody);
    g.fillPath(base);

    juce::Path bar;
    // Outlined pointing up, with the pivot at the origin. The curves reach halfway to their
    // control points, so the bar extends 14 pixels behind the pivot and 23.25 ahead. Both fit in
    // the 35 pixels from centre to picture edge at any angle.
    bar.startNewSubPath(-4.0f, 13.0f);
    bar.quadraticTo(0.0f, 15.0f, 4.0f, 13.0f);
    bar.lineTo(2.4f, -22.0f);
    bar.quadraticTo(0.0f, -24.5f, -2.4f, -22.0f);
    bar.closeSubPath();
    bar.applyTransform(juce::AffineTransform::rotation(angle).translated(centre));
    // Cast after the base is filled, so that the bar appears to stand above it.
    drawShadow(g, bar, {1, 2}, 3, 0.6f);

    juce::ColourGradient barBody(juce::Colour(0xff5a5a5c), centre.x - 10, centre.y - 20,
                                 palette::bakelite, centre.x + 10, centre.y + 20, false);
    g.setGradientFill(barBody);
    g.fillPath(bar);
    g.setColour(juce::Colours::white.withAlpha(0.15f));
    g.strokePath(bar, juce::PathStrokeType(0.6f));

    juce::Path line;
    line.addRoundedRectangle(-0.8f, -21.0f, 1.6f, 12.0f, 0.8f);
    line.applyTransform(juce::AffineTransform::rotation(angle).translated(centre));
    g.setColour(palette::cream);
    g.fillPath(line);

    juce::ColourGradient dome(juce::Colours::white.withAlpha(0.3f), centre.x - 3, centre.y - 6,
                              juce::Colours::transparentWhite, centre.x, centre.y + 4, false);
    g.setGradientFill(dome);
    // Painted last as a gloss over the pivot. Its radius of 7 stops short of the cream line, which
    // begins 9 pixels out.
    g.fillEllipse(juce::Rectangle<float>(14, 14).withCentre(centre));
}
} // namespace

ArchiveContent makeKnob(KnobStyle style, int numFrames, float firstAngle, float lastAngle)
{
    ArchiveContent content;

    for (int i = 0; i < numFrames; ++i)
    {
        // A single frame takes firstAngle, which avoids dividing by zero. Otherwise both ends are
        // included: five frames from -0.75 to 0.75 step by 0.375, and frame 2 points straight up.
        // With numFrames zero the result has no pictures.
        const auto angle = numFrames == 1 ? firstAngle
                                          : firstAngle + (lastAngle - firstAngle) * (float)i /
                                                             (float)(numFrames - 1);
        // style and angle are captured by value because the painter runs after this loop has
        // ended. The picture's name is its frame number.
        content.pictures.push_back({juce::String(i), knobSize, knobSize, false,
                                    [style, angle](juce::Graphics& g)
                                    {
                                        if (style == KnobStyle::pointer)
                                            drawPointerKnob(g, angle);
                                        else
                                            drawSkirted(g, angle,
                                                        style == KnobStyle::skirtedRed
                                                            ? palette::redCap
                                                            : palette::bakelite);
                                    }});
    }

    return content;
}
} // namespace artwork

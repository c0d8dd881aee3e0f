/*
 * Builds two sets of pictures: glowing text frames, and the pieces of a paper tape stored together
 * with the bytes of a typeface. The pictures are closures that paint when they are run. The tape
 * pieces share one height, one body painter and one grain painter, so their bands line up when
 * they are placed side by side. Fixed seeds make the torn edges and the grain come out the same on
 * each run.
 */
#include "Labels.h"

#include "Drawing.h"
#include "Palette.h"

namespace artwork
{
namespace
{
constexpr int tapeHeight = 28, tapeEndWidth = 10, tapeMidWidth = 40;
const juce::Colour tapePaper{0xffe6d7a8};

// Paper grain that repeats every tapeMidWidth pixels, so the middle piece tiles.
void drawGrain(juce::Graphics& g, float x0, float width, int seed)
{
    juce::Random random(seed);
    // Three flecks per pixel of width: 120 on the 40-pixel middle and 30 on a 10-pixel end.
    for (int i = 0; i < (int)(width * 3); ++i)
    {
        const auto x = x0 + random.nextFloat() * width;
        // Flecks start between 2 and 26 pixels down, which leaves the long edges of the 28-pixel
        // tape clear.
        const auto y = 2.0f + random.nextFloat() * (tapeHeight - 4);
        g.setColour(
            (random.nextBool() ? juce::Colours::white : juce::Colour(0xff8a7440)).withAlpha(0.12f));
        g.fillRect(juce::Rectangle<float>(x, y, 0.5f + random.nextFloat() * 2.5f, 0.5f));
    }
}

void drawTapeBody(juce::Graphics& g, juce::Rectangle<float> area)
{
    // Alpha 0.93 lets a little of what lies beneath show through. The gradient runs straight down,
    // so pieces of equal height shade alike whatever their width.
    juce::ColourGradient paper(tapePaper.brighter(0.08f).withAlpha(0.93f), 0, area.getY(),
                               tapePaper.darker(0.1f).withAlpha(0.93f), 0, area.getBottom(), false);
    g.setGradientFill(paper);
    g.fillRect(area);
    g.setColour(juce::Colours::white.withAlpha(0.25f));
    g.fillRect(area.withHeight(0.6f).translated(0, 1.5f));
    g.setColour(juce::Colour(0xff6b5a30).withAlpha(0.25f));
    g.fillRect(area.withTop(area.getBottom() - 0.7f));
}

// A torn edge: the tape ends in a zigzag on the side away from the middle.
Picture tapeEnd(const juce::String& key, bool left)
{
    return {key, tapeEndWidth, tapeHeight, false,
            [left](juce::Graphics& g)
            {
                juce::Path shape;
                const auto w = (float)tapeEndWidth;
                // A different seed for each end keeps the two tears from being mirror images.
                juce::Random random(left ? 11 : 12);
                shape.startNewSubPath(left ? w : 0.0f, 0.0f);
                // y takes the 15 values 0, 2 and so on to 28. The end value is included so that
                // the tear reaches the bottom edge.
                for (float y = 0.0f; y <= tapeHeight; y += 2.0f)
                {
                    // Between 2 and 5.5 pixels from the torn side. For the right end this is
                    // subtracted from 10, giving x from 4.5 to 8.
                    const auto inset = 2.0f + random.nextFloat() * 3.5f;
                    shape.lineTo(left ? inset : w - inset, y);
                }
                shape.lineTo(left ? w : 0.0f, (float)tapeHeight);
                shape.closeSubPath();

                const juce::Graphics::ScopedSaveState state(g);
                // Body and grain are drawn as plain rectangles, so the clip has to be set first to
                // give them the torn outline. The saved state removes it when the painter returns.
                g.reduceClipRegion(shape);
                drawTapeBody(g, {0, 0, w, (float)tapeHeight});
                drawGrain(g, 0, w, left ? 3 : 4);
            }};
}
} // namespace

ArchiveContent makeLabels(const juce::StringArray& texts)
{
    ArchiveContent content;

    // A picture is named by its index in texts, and an empty list gives no pictures. The closure
    // holds its own copy of the text, so it does not depend on the array later.
    for (int i = 0; i < texts.size(); ++i)
        content.pictures.push_back(
            {juce::String(i), labelWidth, labelHeight, false,
             [text = texts[i]](juce::Graphics& g)
             {
                 const juce::Rectangle<float> area(0, 0, labelWidth, labelHeight);
                 // The face is looked up when the picture is painted, so loadTypefaces must have
                 // run by then, though not necessarily before makeLabels.
                 const auto legend = font(10.5f, Weight::semibold);
                 g.setFont(legend);

                 // A soft halo, as of a lit dial.
                 g.setColour(palette::lampOn.withAlpha(0.10f));
                 // Four faint copies, moved 0.8 left, right, up and down. Where they all overlap
                 // the alpha builds up to about 0.34, and it thins out at the edges.
                 for (const auto& offset :
                      {juce::Point<float>(-0.8f, 0), {0.8f, 0}, {0, -0.8f}, {0, 0.8f}})
                     g.drawText(text, area.translated(offset.x, offset.y),
                                juce::Justification::centred, false);

                 // The sharp text goes last so that the halo does not blur it.
                 g.setColour(palette::lampOn.brighter(0.4f));
                 g.drawText(text, area, juce::Justification::centred, false);
             }});

    return content;
}

ArchiveContent makeScribbleTape(const juce::String& typefaceName, const juce::MemoryBlock& typeface)
{
    ArchiveContent content;
    content.pictures.push_back(tapeEnd("tape_start", true));
    content.pictures.push_back({"tape_mid", tapeMidWidth, tapeHeight, false,
                                [](juce::Graphics& g)
                                {
                                    drawTapeBody(g, {0, 0, (float)tapeMidWidth, (float)tapeHeight});
                                    drawGrain(g, 0, tapeMidWidth, 5);
                                }});
    content.pictures.push_back(tapeEnd("tape_end", false));
    // Stored as given under the name with ".typeface" added, beside the pictures instead of as one
    // of them.
    content.rawEntries.push_back({typefaceName + ".typeface", typeface});
    return content;
}
} // namespace artwork

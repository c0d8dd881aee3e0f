/*
 * Pins down the colours, fonts, title-bar layout and drawing of kp::SnowWhiteTheme. The theme is
 * one shared instance, and the tests query it or let it draw without changing it, so their order
 * does not matter. Drawing is tested through render(), which runs a callback on a transparent
 * image and returns the image for pixel checks. The expected values are literal, so a deliberate
 * change to the theme has to be repeated here.
 */
#include "framework/ui/lookandfeel/SnowWhiteTheme.h"

#include <gtest/gtest.h>

namespace
{
using kp::SnowWhiteTheme;

class SnowWhiteThemeTest : public ::testing::Test
{
protected:
    // Declared before the theme, so JUCE is initialised by the time getInstance() runs.
    juce::ScopedJuceInitialiser_GUI juce;
    SnowWhiteTheme& theme = SnowWhiteTheme::getInstance();
};

TEST_F(SnowWhiteThemeTest, ColourTableOverridesOnlyItsIds)
{
    // The baseline for ids outside the theme's table: the slider thumb must keep the colour it has
    // here.
    const juce::LookAndFeel_V2 plain;
    const std::pair<int, juce::uint32> expected[] = {
        {juce::TextEditor::backgroundColourId, 0xFEF1F0ED},
        {juce::PopupMenu::highlightedBackgroundColourId, 0xFFC1272D},
        {juce::ListBox::backgroundColourId, 0xFFF1F0ED},
        {juce::Label::textColourId, 0xFF413B33},
        {juce::ProgressBar::backgroundColourId, 0xFFDEDDDB},
    };
    for (const auto& [id, argb] : expected)
        EXPECT_EQ(theme.findColour(id).getARGB(), argb) << std::hex << id;

    EXPECT_EQ(theme.findColour(juce::Slider::thumbColourId),
              plain.findColour(juce::Slider::thumbColourId));
}

TEST_F(SnowWhiteThemeTest, TypefacesAndFontsHaveTheirRoles)
{
    EXPECT_EQ(theme.regularTypeface->getName(), "Myriad Pro Regular");
    EXPECT_EQ(theme.semiboldTypeface->getName(), "Myriad Pro Semibold");
    EXPECT_EQ(theme.boldTypeface->getName(), "Myriad Pro Bold");
    // JUCE gives the ascent as a fraction of the font height, so 0.8 puts the baseline four fifths
    // of the way down.
    EXPECT_FLOAT_EQ(theme.regularTypeface->getAscent(), 0.8f);

    juce::ComboBox box;
    EXPECT_FLOAT_EQ(theme.getPopupMenuFont().getHeight(), 16.0f);
    EXPECT_EQ(theme.getComboBoxFont(box).getTypefacePtr(), theme.semiboldTypeface);
    EXPECT_FLOAT_EQ(theme.getComboBoxFont(box).getHeight(), 18.0f);
    EXPECT_EQ(theme.getAlertWindowMessageFont().getTypefacePtr(), theme.regularTypeface);
    EXPECT_FLOAT_EQ(theme.getAlertWindowFont().getHeight(), 18.0f);
    // Fonts are looked up by index, so reordering the table changes what is tested here.
    EXPECT_TRUE(theme.fonts[5].isUnderlined());
    EXPECT_FLOAT_EQ(theme.fonts[5].getHeight(), 14.7f);

    juce::ScrollBar bar(true);
    EXPECT_EQ(theme.getMinimumScrollbarThumbSize(bar), 22);
    EXPECT_EQ(theme.getDefaultScrollbarWidth(), 22);
}

TEST_F(SnowWhiteThemeTest, WindowButtonsArePlacedInsideTheTitleBar)
{
    juce::DocumentWindow window("w", juce::Colours::white, juce::DocumentWindow::allButtons, false);
    std::unique_ptr<juce::Button> close(theme.createDocumentWindowButton(4));
    std::unique_ptr<juce::Button> minimise(theme.createDocumentWindowButton(1));
    std::unique_ptr<juce::Button> maximise(theme.createDocumentWindowButton(2));
    // The arguments are JUCE's button flags: 1 minimise, 2 maximise, 4 close. 3 combines two flags
    // and names no single button, so the result is null.
    EXPECT_EQ(std::unique_ptr<juce::Button>(theme.createDocumentWindowButton(3)), nullptr);
    EXPECT_EQ(close->getName(), "close");

    theme.positionDocumentWindowButtons(window, 0, 0, 300, 24, minimise.get(), maximise.get(),
                                        close.get(), false);
    // Buttons of 18 pixels in a bar of 24 leave 3 above and below. From the right, close starts at
    // 300 - 3 - 18 = 279, and the others follow without gaps at 261 and 243.
    EXPECT_EQ(close->getBounds(), juce::Rectangle<int>(279, 3, 18, 18));
    EXPECT_EQ(maximise->getBounds(), juce::Rectangle<int>(261, 3, 18, 18));
    EXPECT_EQ(minimise->getBounds(), juce::Rectangle<int>(243, 3, 18, 18));

    theme.positionDocumentWindowButtons(window, 0, 0, 300, 24, minimise.get(), nullptr, close.get(),
                                        true);
    // On the left the order starts with close at 3. The maximise button is null and takes no room,
    // so minimise follows directly at 3 + 18 = 21.
    EXPECT_EQ(close->getX(), 3);
    EXPECT_EQ(minimise->getX(), 21);
}

// Draws on a fully transparent image, so untouched pixels keep alpha 0. juce::Image is a shared
// handle, so the returned copy refers to the pixels drawn through g.
juce::Image render(int w, int h, const std::function<void(juce::Graphics&)>& draw)
{
    juce::Image image(juce::Image::ARGB, w, h, true);
    juce::Graphics g(image);
    draw(g);
    return image;
}

TEST_F(SnowWhiteThemeTest, TickIsDrawnInAccentWithItsShadowBelow)
{
    juce::Component owner;
    // The two images differ in the ticked flag alone, so a pixel that differs between them belongs
    // to the tick or its shadow.
    const auto ticked =
        render(14, 14,
               [&](juce::Graphics& g)
               { theme.drawTickBox(g, owner, 0, 0, 14, 14, true, true, false, false); });
    const auto unticked =
        render(14, 14,
               [&](juce::Graphics& g)
               { theme.drawTickBox(g, owner, 0, 0, 14, 14, false, true, false, false); });

    // The tick's lowest vertex lies at (1 + 0.3829 * 12, 1 + 0.8214 * 12) = (5.6, 10.9);
    // the shadow extends it one pixel further down.
    EXPECT_EQ(ticked.getPixelAt(5, 8), juce::Colour(SnowWhiteTheme::Palette::accent));
    const auto shadow = ticked.getPixelAt(5, 11);
    EXPECT_NE(shadow, unticked.getPixelAt(5, 11));
    // Red well above green shows that the shadow is tinted and not a plain grey.
    EXPECT_GT(shadow.getRed(), shadow.getGreen() + 40);
    // One row further down the images agree again, which limits the shadow to a single pixel.
    EXPECT_EQ(ticked.getPixelAt(5, 12), unticked.getPixelAt(5, 12));
}

TEST_F(SnowWhiteThemeTest, TransparentTextEditorBackgroundDrawsNothing)
{
    juce::TextEditor editor;
    editor.setSize(40, 20);
    editor.setColour(juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    const auto image = render(
        40, 20, [&](juce::Graphics& g) { theme.fillTextEditorBackground(g, 40, 20, editor); });
    // ASSERT stops at the first painted pixel, where EXPECT could report up to 800 failures.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(image.getPixelAt(x, y).getAlpha(), 0);
}

TEST_F(SnowWhiteThemeTest, HighlightedButtonShowsWhiteFaceDisabledOneIsFaint)
{
    const auto highlighted =
        render(40, 20,
               [](juce::Graphics& g) {
                   SnowWhiteTheme::drawBevelledButton(g, {0, 0, 40, 20}, true, false, true);
               });
    // The centre of the 40 x 20 button, well away from its bevelled edges.
    EXPECT_EQ(highlighted.getPixelAt(20, 10), juce::Colours::white);

    const auto disabled =
        render(40, 20,
               [](juce::Graphics& g) {
                   SnowWhiteTheme::drawBevelledButton(g, {0, 0, 40, 20}, false, false, false);
               });
    // An opaque face at 40 % opacity: 0.4 * 255 + 0.5 is 102.5, which the cast cuts to 102.
    EXPECT_EQ(disabled.getPixelAt(20, 10).getAlpha(), juce::uint8(0.4f * 255 + 0.5f));
}
} // namespace

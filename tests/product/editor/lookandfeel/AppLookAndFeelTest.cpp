/*
 * Checks the look-and-feel's groundwork: its fonts, its colour table, the withHole flag, the panel
 * background and the placing of icons. Fonts and colours are read straight from the object, while
 * panel and icons are painted into small images and measured there. Typefaces and drawables come
 * from the fixture's store, the source lookAndFeel takes them from. The larger checks are tables,
 * so a new case is one more entry and its text or value names the entry that failed.
 */
#include "LookAndFeelFixture.h"

namespace
{
using lookandfeeltest::AppLookAndFeelTest;

TEST_F(AppLookAndFeelTest, FontsComeFromTheStoreAtTheirHeights)
{
    const auto bold = store.getTypeface("Myriad Pro Bold");
    const auto regular = store.getTypeface("Myriad Pro Regular");
    // Without these two checks, a missing typeface could match a font that has none, and the table
    // would prove nothing.
    ASSERT_NE(bold, nullptr);
    ASSERT_NE(regular, nullptr);

    const struct
    {
        // A reference, so the table looks at the look-and-feel's own font objects and not at
        // copies.
        const juce::Font& font;
        juce::Typeface::Ptr typeface;
        float height;
    } fonts[] = {{lookAndFeel->textButtonFont, bold, 12.65f},
                 {lookAndFeel->toggleButtonFont, regular, 13.8f},
                 {lookAndFeel->comboBoxFont, bold, 12.65f},
                 {lookAndFeel->popupMenuFont, bold, 13.8f},
                 {lookAndFeel->titleBarFont, regular, 20.7f},
                 {lookAndFeel->alertFont, regular, 16.1f},
                 {lookAndFeel->tooltipTitleFont, bold, 14.95f},
                 {lookAndFeel->tooltipFont, regular, 13.8f}};

    for (const auto& [font, typeface, height] : fonts)
    {
        EXPECT_EQ(font.getTypefacePtr(), typeface) << height;
        EXPECT_EQ(font.getHeight(), height);
    }

    // JUCE asks for fonts through these methods, so they must hand out the same heights as the
    // members.
    EXPECT_EQ(lookAndFeel->getPopupMenuFont().getHeight(), 13.8f);
    EXPECT_EQ(lookAndFeel->getAlertWindowFont().getHeight(), 16.1f);
    EXPECT_EQ(lookAndFeel->getAlertWindowMessageFont().getTypefacePtr(), regular);

    EXPECT_NE(lookAndFeel->getTypefaceForFont(juce::Font(14.0f)), regular)
        << "no default typeface is installed";
}

TEST_F(AppLookAndFeelTest, WithoutItsTypefacesTheFontsKeepTheirHeights)
{
    // A store without any typefaces: construction must still succeed, and the heights must not
    // depend on finding a typeface.
    kp::StuffRepository empty;
    const AppLookAndFeel bare(empty);

    EXPECT_EQ(bare.titleBarFont.getHeight(), 20.7f);
    EXPECT_EQ(bare.tooltipTitleFont.getHeight(), 14.95f);
}

TEST_F(AppLookAndFeelTest, ColourTableChangesOnlyItsFifteenIds)
{
    // Values are ARGB, so 0x00000000 is fully transparent, unlike the opaque black 0xff000000 of
    // the text editor's background.
    const std::pair<int, juce::uint32> expected[] = {
        {juce::ListBox::backgroundColourId, 0x00000000},
        {juce::ListBox::textColourId, 0xffdddddd},
        {juce::ListBox::outlineColourId, 0xffdddddd},
        {juce::Label::textColourId, 0xffdddddd},
        {juce::ComboBox::textColourId, 0xffdddddd},
        {juce::AlertWindow::textColourId, 0xffdddddd},
        {juce::TextEditor::textColourId, 0xffdddddd},
        {juce::TextEditor::backgroundColourId, 0xff000000},
        {juce::TextEditor::outlineColourId, 0xffff8800},
        {juce::TextEditor::focusedOutlineColourId, 0xffff8800},
        {juce::TextEditor::highlightedTextColourId, 0xff101010},
        {juce::TextEditor::highlightColourId, 0xffff8800},
        {juce::CaretComponent::caretColourId, 0xffdddddd},
        {juce::ScrollBar::backgroundColourId, 0xff111111},
        {juce::ScrollBar::thumbColourId, 0xff333333}};

    for (const auto& [id, argb] : expected)
        EXPECT_EQ(lookAndFeel->findColour(id).getARGB(), argb) << std::hex << id;

    // A fresh LookAndFeel_V2 supplies the reference: ids outside the table must keep its defaults.
    // Four of them serve as samples.
    const juce::LookAndFeel_V2 plain;
    // The ids belong to different enum types, and the casts give the list the single element type
    // it needs.
    for (const int id :
         {int(juce::TextButton::buttonColourId), int(juce::PopupMenu::backgroundColourId),
          int(juce::Slider::thumbColourId), int(juce::AlertWindow::backgroundColourId)})
        EXPECT_EQ(lookAndFeel->findColour(id), plain.findColour(id)) << std::hex << id;
}

TEST_F(AppLookAndFeelTest, WithHoleIsFalseUnlessSet)
{
    juce::Component component;
    EXPECT_FALSE(AppLookAndFeel::hasHole(component));

    // The property's value decides, not its presence.
    component.getProperties().set("withHole", false);
    EXPECT_FALSE(AppLookAndFeel::hasHole(component));

    component.getProperties().set("withHole", true);
    EXPECT_TRUE(AppLookAndFeel::hasHole(component));
}

TEST_F(AppLookAndFeelTest, PanelBackgroundIsBlackFramedDarkGreyWithAFaintOutline)
{
    const auto image = paintImage(10, 10,
                                  [](juce::Graphics& g) {
                                      AppLookAndFeel::drawPanelBackground(g, {0, 0, 10, 10});
                                  });

    // The black frame is one pixel wide: x 0 and x 9 belong to it, and x 1 already shows the
    // outline.
    EXPECT_EQ(image.getPixelAt(0, 0).getARGB(), 0xff000000);
    EXPECT_EQ(image.getPixelAt(9, 5).getARGB(), 0xff000000);
    EXPECT_EQ(image.getPixelAt(5, 5).getARGB(), 0xff333333);

    // The outline is translucent, so it lifts the panel's 0x33 slightly, and the result must stay
    // under 0x40.
    const auto outline = image.getPixelAt(1, 5);
    EXPECT_GT(outline.getRed(), 0x33) << "the inner edge is lightened by the outline";
    EXPECT_LT(outline.getRed(), 0x40);
}

// Where an icon lands for the icon properties, with a 10 x 10 stand-in drawable drawn into the
// area (0, 0, 40, 24) or an area with an origin of its own.
TEST_F(AppLookAndFeelTest, IconPropertiesChooseSizeAndPlaceOfTheIcon)
{
    // Two pure colours tell which of the equally sized drawables was used.
    const juce::Colour offColour(0xff00ff00), onColour(0xff0000ff);
    addSquareDrawable("/test/off", 10, offColour);
    addSquareDrawable("/test/on", 10, onColour);

    struct Case
    {
        const char* what;
        juce::NamedValueSet properties;
        bool toggledOn;
        juce::Rectangle<float> area;
        juce::Colour colour;
        juce::Rectangle<int> expected; // empty: nothing drawn
    };

    const auto props = [](std::initializer_list<juce::NamedValueSet::NamedValue> values)
    { return juce::NamedValueSet(values); };

    // Without a position the icon is centred: x (40 - 10) / 2 = 15, y (24 - 10) / 2 = 7. A size of
    // -4 means 40 - 4 = 36, and xIcon -2 then gives 40 - 36 - 2 = 2. yIcon -3 gives 24 - 10 - 3 =
    // 11. Given positions leave out the area's origin: with x origin 10, xIcon 4 stays 4 and xIcon
    // -1 gives 40 - 10 - 1 = 29. The centred y does add it: 5 + 7 = 12.
    const Case cases[] = {
        {"no icon property", {}, false, {0, 0, 40, 24}, offColour, {}},
        {"centred at its own size",
         props({{"drawableIcon", "/test/off"}}),
         false,
         {0, 0, 40, 24},
         offColour,
         {15, 7, 10, 10}},
        {"toggled on without an on icon",
         props({{"drawableIcon", "/test/off"}}),
         true,
         {0, 0, 40, 24},
         offColour,
         {15, 7, 10, 10}},
        {"toggled on with an on icon",
         props({{"drawableIcon", "/test/off"}, {"drawableIconOn", "/test/on"}}),
         true,
         {0, 0, 40, 24},
         onColour,
         {15, 7, 10, 10}},
        {"on icon while off",
         props({{"drawableIcon", "/test/off"}, {"drawableIconOn", "/test/on"}}),
         false,
         {0, 0, 40, 24},
         offColour,
         {15, 7, 10, 10}},
        {"negative sizes and position count from the far edge",
         props({{"drawableIcon", "/test/off"}, {"wIcon", -4}, {"hIcon", -4}, {"xIcon", -2}}),
         false,
         {0, 0, 40, 40},
         offColour,
         {2, 2, 36, 36}},
        {"negative y",
         props({{"drawableIcon", "/test/off"}, {"yIcon", -3}}),
         false,
         {0, 0, 40, 24},
         offColour,
         {15, 11, 10, 10}},
        {"positive position is absolute",
         props({{"drawableIcon", "/test/off"}, {"xIcon", 4}}),
         false,
         {10, 5, 40, 24},
         offColour,
         {4, 12, 10, 10}},
        {"negative position ignores the origin",
         props({{"drawableIcon", "/test/off"}, {"xIcon", -1}}),
         false,
         {10, 5, 40, 24},
         offColour,
         {29, 12, 10, 10}},
        {"key the store lacks",
         props({{"drawableIcon", "/test/missing"}}),
         false,
         {0, 0, 40, 24},
         offColour,
         {}},
    };

    for (const auto& c : cases)
    {
        // A new button for each case, so properties of an earlier one can't carry over.
        juce::TextButton button;
        for (const auto& value : c.properties)
            button.getProperties().set(value.name, value.value);
        button.setToggleState(c.toggledOn, juce::dontSendNotification);

        // The image is larger than the areas used, so an icon that lands outside its area is still
        // found.
        const auto image = paintImage(
            64, 64, [&](juce::Graphics& g) { lookAndFeel->drawIcon(g, button, c.area); });
        const auto drawn = findPixels(image, [](juce::Colour p) { return p.getAlpha() > 0; });

        EXPECT_EQ(drawn, c.expected) << c.what;
        // With nothing drawn there is no centre pixel to compare.
        if (!c.expected.isEmpty())
            EXPECT_TRUE(isNear(image.getPixelAt(drawn.getCentreX(), drawn.getCentreY()), c.colour))
                << c.what;
    }
}
} // namespace

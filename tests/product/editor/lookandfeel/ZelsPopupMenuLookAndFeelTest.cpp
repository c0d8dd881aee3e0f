/*
 * Checks that a menu look-and-feel created on its own takes its font from the product's store and
 * its four menu colours from the expected values, and that its font can be replaced.
 */
#include "product/editor/lookandfeel/ZelsPopupMenuLookAndFeel.h"
#include "product/engine/Resources.h"
#include "support/MessageLoop.h"
#include "support/TemporaryInstallation.h"

#include <gtest/gtest.h>

namespace
{
TEST(ZelsPopupMenuLookAndFeel, UsesTheFamilysMenuFontAndColours)
{
    zeltest::ScopedMessageLoop messageLoop;
    zeltest::TemporaryInstallation installation;
    kp::StuffRepository::setDisplayScale(1.0);
    Resources resources(installation.getSettings());
    // Stops the test on failure, because the checks below depend on the store's typeface.
    ASSERT_TRUE(resources.initialise());

    ZelsPopupMenuLookAndFeel lookAndFeel;

    EXPECT_EQ(lookAndFeel.getPopupMenuFont().getTypefacePtr(),
              resources.getStuffRepository()->getTypeface("Myriad Pro Regular"));
    EXPECT_EQ(lookAndFeel.getPopupMenuFont().getHeight(), 18.0f);

    const std::pair<int, juce::uint32> colours[] = {
        {juce::PopupMenu::backgroundColourId, 0xff000000},
        {juce::PopupMenu::textColourId, 0xffbcbbb5},
        {juce::PopupMenu::highlightedBackgroundColourId, 0xffeb6046},
        {juce::PopupMenu::highlightedTextColourId, 0xff282828}};

    for (const auto& [id, argb] : colours)
        EXPECT_EQ(lookAndFeel.findColour(id).getARGB(), argb) << std::hex << id;

    // getPopupMenuFont must return the current value of this member, so an owner can change the
    // font after construction.
    lookAndFeel.menuFont = juce::Font(11.0f);
    EXPECT_EQ(lookAndFeel.getPopupMenuFont().getHeight(), 11.0f) << "the owner's font is used";
}
} // namespace

/*
 * Covers the popup menu in two halves: the ticks of a menu built for a given mode, read back by
 * walking its items, and the preference value left behind when a menu result is applied. The first
 * half needs no more than JUCE's GUI being initialised, so it is a plain test; the second takes
 * live preferences from the editor fixture.
 */
#include "../EditorFixture.h"

#include "product/editor/panel/WheelsModePopupMenuHelper.h"

namespace
{
struct MenuItemState
{
    bool disabledTicked, enabledTicked;
};

MenuItemState getTicks(const juce::PopupMenu& menu)
{
    // Value-initialised, so an item the menu lacks reads as unticked.
    MenuItemState state{};

    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();

        if (item.itemID == WheelsModePopupMenuHelper::disabledItemId)
            state.disabledTicked = item.isTicked;
        else if (item.itemID == WheelsModePopupMenuHelper::enabledItemId)
            state.enabledTicked = item.isTicked;
    }

    return state;
}

TEST(WheelsModePopupMenuHelper, TicksTheModeItNamesAndNothingForOtherModes)
{
    juce::ScopedJuceInitialiser_GUI juce;

    // Mode 2 matches neither item, so both ticks must be off.
    for (const auto& [mode, disabled, enabled] :
         {std::tuple{0, true, false}, {1, false, true}, {2, false, false}})
    {
        const auto menu = WheelsModePopupMenuHelper::createMenu(mode);
        const auto ticks = getTicks(menu);
        EXPECT_EQ(ticks.disabledTicked, disabled) << mode;
        EXPECT_EQ(ticks.enabledTicked, enabled) << mode;
    }

    const auto menu = WheelsModePopupMenuHelper::createMenu(0);
    juce::PopupMenu::MenuItemIterator it(menu);
    ASSERT_TRUE(it.next());
    EXPECT_TRUE(it.getItem().isSectionHeader);
    EXPECT_EQ(it.getItem().text, "Tape wheels animation");
}

class WheelsModeChoiceTest : public editortest::EditorFixture
{
};

TEST_F(WheelsModeChoiceTest, AChoiceWritesItsModeAndDismissingKeepsIt)
{
    auto& preferences = EditorFixture::preferences();
    WheelsModePopupMenuHelper helper(preferences, nullptr);
    const auto mode = [&] {
        return (int)preferences.getValue(WheelsModePopupMenuHelper::modePreferenceId);
    };

    EXPECT_EQ(mode(), 1);
    // Mode 2 is a value neither item writes, so finding it again after result 0 shows that nothing
    // was written.
    preferences.setValue(WheelsModePopupMenuHelper::modePreferenceId, 2, false, false);
    helper.applyChoice(0);
    EXPECT_EQ(mode(), 2);
    helper.applyChoice(WheelsModePopupMenuHelper::enabledItemId);
    EXPECT_EQ(mode(), 1);
    helper.applyChoice(WheelsModePopupMenuHelper::disabledItemId);
    EXPECT_EQ(mode(), 0);
}
} // namespace

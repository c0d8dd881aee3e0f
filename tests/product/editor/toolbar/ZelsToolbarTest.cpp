/*
 * Tests the toolbar on a real editor: its layout, how its buttons follow the core, and how clicks
 * leave it. Power, A/B and undo buttons are checked in both directions, by clicking them and by
 * changing the core directly. The preset and menu buttons only hand an action to a hook, which one
 * test replaces with a recorder. The toolbar also keeps an index from preset name to slot for the
 * first bank, which is compared with the database after edits.
 */
#include "ToolbarFixture.h"

#include "framework/core/processor/UndoHistory.h"
#include "framework/core/setup/PluginSetup.h"
#include "framework/ui/binders/PluginWidgetCarer.h"
#include "product/editor/toolbar/ZelsToolbar.h"

namespace
{
class ZelsToolbarTest : public editortest::EditorFixture
{
protected:
    // The editor is not built here. Each test calls makeToolbar() itself, so it can first bring
    // the user database into the condition the toolbar should meet.
    void SetUp() override { ASSERT_NE(core, nullptr); }

    ZelsToolbar& makeToolbar() { return makeEditor().getToolbar(); }

    // Both the name and the type must match, so asking for a button never yields a label of the
    // same name.
    template <typename Widget = juce::Button> Widget& widget(const juce::String& name) const
    {
        auto& toolbar = editor->getToolbar();

        for (auto* child : toolbar.getChildren())
            if (child->getName() == name)
                if (auto* found = dynamic_cast<Widget*>(child))
                    return *found;

        ADD_FAILURE() << "no " << name;
        return *dynamic_cast<Widget*>(toolbar.getChildren().getFirst());
    }

    /** A click as the user makes it: through the button's own click path (toggling, radio
        group, every listener), which JUCE delivers from the message loop. */
    void click(const juce::String& name)
    {
        struct ClickSeen : juce::Button::Listener
        {
            void buttonClicked(juce::Button*) override { seen = true; }
            bool seen = false;
        } listener;

        // triggerClick only posts the click, so the loop has to run until the listener hears it.
        // The listener lives on this stack frame and the button outlives it, hence the removal
        // before returning.
        auto& button = widget(name);
        button.addListener(&listener);
        button.triggerClick();
        EXPECT_TRUE(messageLoop.runUntil([&] { return listener.seen; })) << name;
        button.removeListener(&listener);
    }

    kp::PresetManager& userPresets() { return *resources->getUserPresetManager(); }

    void removeAllBanks()
    {
        // Later banks move down after a deletion, so bank 0 is deleted until none remains.
        while (userPresets().getNumBanks() > 0)
            ASSERT_TRUE(userPresets().deleteBank(0, true));
    }

    void storePreset(int position, const juce::String& name)
    {
        toolbartest::storeCurrentState(*core, userPresets(), 0, position, name);
    }

    bool power() const { return getBool("power"); }
    bool eq() const { return getBool("eq_power"); }

    bool getBool(const char* id) const
    {
        return core->getSetup()->getParameterBoolValue(kp::ParameterAddress(id));
    }

    /** An edit of a preset parameter as a panel switch makes it: the change and its undo
        point. */
    void toggleEq()
    {
        const kp::ParameterAddress address("eq_power");
        core->setParameterBoolValue(address, !eq(), true, nullptr);
        kp::PluginWidgetCarer::makeUndoPoint(*core, address);
    }
};

TEST_F(ZelsToolbarTest, ButtonsLieInOneRowOverTheBlackBar)
{
    auto& toolbar = makeToolbar();
    EXPECT_EQ(toolbar.getBounds(), juce::Rectangle<int>(0, 0, editor->getWidth(), 40));
    EXPECT_TRUE(toolbar.isOpaque());

    // At a height of 40 the margin is 5 and a button is 30 wide, with one pixel between
    // neighbours: 40 + 30 + 1 = 71. The dirty dot and the name lie inside the menu button, and the
    // two copy arrows share a place because only one shows at a time. The burger menu is placed
    // from the right edge.
    const std::pair<const char*, juce::Rectangle<int>> places[] = {
        {"powerSwitch", {5, 5, 30, 30}},
        {"loadPreviousPresetButton", {40, 5, 30, 30}},
        {"loadNextPresetButton", {71, 5, 30, 30}},
        {"openMenuButton", {102, 5, 320, 30}},
        {"presetDirtyIndicator", {107, 5, 10, 30}},
        {"presetName", {122, 5, 270, 30}},
        {"saveButton", {423, 5, 75, 15}},
        {"saveAsButton", {423, 20, 75, 15}},
        {"aButton", {503, 5, 30, 30}},
        {"abCopyButton", {534, 5, 30, 30}},
        {"baCopyButton", {534, 5, 30, 30}},
        {"bButton", {565, 5, 30, 30}},
        {"undoButton", {600, 5, 30, 30}},
        {"redoButton", {631, 5, 30, 30}},
        {"burger menu", {toolbar.getWidth() - 35, 5, 30, 30}},
    };

    for (const auto& [name, bounds] : places)
        EXPECT_EQ(widget<juce::Component>(name).getBounds(), bounds) << name;

    const std::map<juce::String, juce::String> texts = {
        {"saveButton", "SAVE"}, {"saveAsButton", "SAVE AS"}, {"aButton", "A"}, {"bButton", "B"}};
    for (auto* child : toolbar.getChildren())
        if (auto* button = dynamic_cast<juce::Button*>(child))
            EXPECT_EQ(button->getButtonText(),
                      texts.count(button->getName()) ? texts.at(button->getName()) : "")
                << "icon buttons carry no text";

    // The layout scales with the height. At 16 the factor is 16 / 40, so the margin 5 becomes 2
    // and the size 30 becomes 12, which puts the burger menu at 700 - 2 - 12 = 686.
    toolbar.setSize(700, 16);
    EXPECT_EQ(widget("powerSwitch").getBounds(), juce::Rectangle<int>(2, 2, 12, 12));
    EXPECT_EQ(widget("burger menu").getBounds(), juce::Rectangle<int>(686, 2, 12, 12));

    juce::Image image(juce::Image::ARGB, 700, 16, true);
    juce::Graphics g(image);
    // Calling paint() directly draws the bar without its children, and row 1 lies in the margin
    // above the buttons.
    toolbar.paint(g);
    EXPECT_EQ(image.getPixelAt(350, 1), juce::Colour(0xff000000));
}

TEST_F(ZelsToolbarTest, PowerSwitchFollowsAndSetsThePowerParameter)
{
    makeToolbar();
    auto& powerSwitch = widget("powerSwitch");
    const auto wasOn = power();
    EXPECT_EQ(powerSwitch.getToggleState(), wasOn);

    click("powerSwitch");
    EXPECT_EQ(powerSwitch.getToggleState(), !wasOn);

    // The other direction: a change made in the core must move the switch without a click.
    core->setParameterBoolValue(kp::ParameterAddress("power"), wasOn, true, nullptr);
    EXPECT_EQ(powerSwitch.getToggleState(), wasOn);
}

TEST_F(ZelsToolbarTest, TheCopyArrowPointsFromTheActiveSlotToTheOther)
{
    makeToolbar();
    auto &a = widget("aButton"), &b = widget("bButton");
    auto &abCopy = widget("abCopyButton"), &baCopy = widget("baCopyButton");
    const auto wasOn = power();

    ASSERT_TRUE(core->isAbSlotA());
    EXPECT_TRUE(a.getToggleState());
    EXPECT_FALSE(b.getToggleState());
    EXPECT_TRUE(abCopy.isVisible());
    EXPECT_FALSE(baCopy.isVisible());

    // A's state goes to B, then A changes: B keeps the copy.
    click("abCopyButton");
    // After this, A holds the inverted power value and B still the copied one, so the two slots
    // can be told apart by power() alone.
    core->setParameterBoolValue(kp::ParameterAddress("power"), !wasOn, true, nullptr);

    click("bButton");
    EXPECT_FALSE(a.getToggleState());
    EXPECT_TRUE(b.getToggleState());
    EXPECT_FALSE(abCopy.isVisible());
    EXPECT_TRUE(baCopy.isVisible());
    EXPECT_EQ(power(), wasOn) << "B holds the copied state";

    // B is already active, so this click must not toggle back to A.
    click("bButton");
    EXPECT_FALSE(core->isAbSlotA()) << "clicking the active slot changes nothing";

    click("aButton");
    // A's later change was kept while B was active.
    EXPECT_EQ(power(), !wasOn);
    EXPECT_TRUE(abCopy.isVisible());
    EXPECT_FALSE(baCopy.isVisible());
}

TEST_F(ZelsToolbarTest, UndoAndRedoAreEnabledOnlyWhereTheHistoryGoesOn)
{
    makeToolbar();
    auto &undo = widget("undoButton"), &redo = widget("redoButton");
    const auto wasOn = eq();

    EXPECT_FALSE(undo.isEnabled()) << "one snapshot: nothing to undo";
    EXPECT_FALSE(redo.isEnabled());

    toggleEq();
    toggleEq();
    // The starting state counts as a snapshot, so two edits make three, with the cursor on the
    // last one, index 2.
    EXPECT_EQ(core->getUndoHistory().getNumSnapshots(), 3);
    EXPECT_TRUE(undo.isEnabled());
    EXPECT_FALSE(redo.isEnabled()) << "at the newest snapshot";

    // The cursor goes from 2 to 1, between the two edits, so both directions are open.
    click("undoButton");
    EXPECT_EQ(eq(), !wasOn);
    EXPECT_TRUE(undo.isEnabled());
    EXPECT_TRUE(redo.isEnabled());

    click("undoButton");
    EXPECT_EQ(eq(), wasOn);
    EXPECT_FALSE(undo.isEnabled()) << "back at the first snapshot";
    EXPECT_TRUE(redo.isEnabled());

    // Two steps forward from index 0 reach the newest snapshot again, which ends redo.
    click("redoButton");
    click("redoButton");
    EXPECT_EQ(core->getUndoHistory().getCursor(), 2);
    EXPECT_TRUE(undo.isEnabled());
    EXPECT_FALSE(redo.isEnabled());

    // Stepping back first leaves a snapshot ahead of the cursor; the edit that follows has to
    // discard it.
    click("undoButton");
    toggleEq();
    EXPECT_FALSE(redo.isEnabled()) << "a new edit drops the redo branch";
}

TEST_F(ZelsToolbarTest, NameAndDirtyDotFollowTheLoadedAndSavedPreset)
{
    makeToolbar();
    auto& name = widget<juce::Label>("presetName");
    auto& dot = widget<juce::Component>("presetDirtyIndicator");
    ASSERT_GT(userPresets().getNumBanks(), 0);

    // The empty slot gives savePreset a row to fill; the bank itself came with the toolbar.
    ASSERT_TRUE(userPresets().insertEmptyPreset(0, 0, true));
    ASSERT_TRUE(core->savePreset(userPresets(), 0, 0, "Slapback"));
    EXPECT_EQ(name.getText(), "Slapback");
    EXPECT_FALSE(dot.isVisible());

    toggleEq();
    EXPECT_TRUE(dot.isVisible()) << "a change after the save";
    EXPECT_EQ(name.getText(), "Slapback");

    ASSERT_TRUE(core->loadPreset(userPresets(), 0, 0).wasOk());
    EXPECT_FALSE(dot.isVisible());

    toggleEq();
    ASSERT_TRUE(dot.isVisible());
    // Saving under another name into the same slot must refresh the label as well as hide the dot.
    ASSERT_TRUE(core->savePreset(userPresets(), 0, 0, "Slapback 2"));
    EXPECT_FALSE(dot.isVisible());
    EXPECT_EQ(name.getText(), "Slapback 2");
}

TEST_F(ZelsToolbarTest, AUserDatabaseWithoutBanksGetsTheFirstBank)
{
    // The bank has to be missing before the editor is built, since the toolbar adds it as it is
    // made.
    removeAllBanks();
    makeToolbar();
    ASSERT_EQ(userPresets().getNumBanks(), 1);
    EXPECT_EQ(userPresets().getBankName(0), ZelsToolbar::firstBankName);

    // The first editor is destroyed so that a second toolbar starts on a database that already has
    // a bank, with a name of its own.
    editor.reset();
    ASSERT_TRUE(userPresets().setBankName(0, "Mine", true));
    makeToolbar();
    EXPECT_EQ(userPresets().getNumBanks(), 1) << "a database with banks is left alone";
    EXPECT_EQ(userPresets().getBankName(0), "Mine");
}

TEST_F(ZelsToolbarTest, PresetsByNameFollowInsertionsDeletionsAndChangesOfTheFirstBank)
{
    removeAllBanks();
    auto& toolbar = makeToolbar();
    EXPECT_TRUE(toolbar.getPresetIndexByName().empty());

    // "Lead" in slot 2 and "lead" in slot 7 differ only in case, so the eight presets give seven
    // entries.
    const char* names[] = {"Tape", "Drum", "Lead", "Space", "Room", "Dub", "Hall", "lead"};
    for (int i = 0; i < 8; ++i)
        storePreset(i, names[i]);
    ASSERT_TRUE(userPresets().insertEmptyPreset(0, 8, true));

    // This reference is kept across the edits below, so the toolbar has to update the same map in
    // place.
    const auto& index = toolbar.getPresetIndexByName();
    EXPECT_EQ(index.size(), 7u) << "one entry for Lead and lead, none for the empty slot";
    ASSERT_EQ(index.count("LEAD"), 1u);
    EXPECT_EQ(index.find("lead")->first, "Lead") << "the first spelling stays";
    EXPECT_EQ(index.at("lead"), 7) << "the last one wins";
    EXPECT_EQ(index.begin()->first, "Drum") << "sorted by name";

    ASSERT_TRUE(userPresets().setPresetName(0, 0, "Echo", true));
    EXPECT_EQ(index.count("Tape"), 0u);
    EXPECT_EQ(index.at("Echo"), 0);

    ASSERT_TRUE(userPresets().deletePreset(0, 1, true));
    EXPECT_EQ(index.count("Drum"), 0u);
    // Deleting slot 1 moves the later ones down by one, so "lead" goes from 7 to 6, and the index
    // has to be rebuilt rather than lose a single entry.
    EXPECT_EQ(index.at("lead"), 6);

    ASSERT_TRUE(userPresets().movePreset(0, 6, 0, true));
    EXPECT_EQ(index.at("lead"), 6) << "a move does not rebuild the index";
}

TEST_F(ZelsToolbarTest, PresetAndMenuButtonsHandTheirClicksToTheHook)
{
    auto& toolbar = makeToolbar();
    juce::Array<ZelsToolbar::Action> actions;
    // The replaced hook only records, so no preset is loaded or saved and no menu opens during the
    // clicks.
    toolbar.onAction = [&](ZelsToolbar::Action action) { actions.add(action); };

    using Action = ZelsToolbar::Action;
    const std::pair<const char*, Action> dispatch[] = {
        {"loadPreviousPresetButton", Action::loadPreviousPreset},
        {"loadNextPresetButton", Action::loadNextPreset},
        {"openMenuButton", Action::openPresetMenu},
        {"saveButton", Action::savePreset},
        {"saveAsButton", Action::savePresetAs},
        {"burger menu", Action::openBurgerMenu},
    };

    for (const auto& [name, action] : dispatch)
    {
        actions.clear();
        click(name);
        // The whole array is compared, so a click that reports its action twice fails too.
        EXPECT_EQ(actions, juce::Array<Action>{action}) << name;
    }

    actions.clear();
    // The edit enables the undo button. A disabled button ignores triggerClick, and click() would
    // wait for it in vain.
    toggleEq();
    for (const auto* name : {"powerSwitch", "undoButton", "aButton", "bButton"})
        click(name);
    EXPECT_TRUE(actions.isEmpty()) << "the carers handle these";
}
} // namespace

/*
 * Builds a preferences panel directly on the fixture's preferences and checks where its controls
 * lie and that values travel both ways between control and preference. Controls are looked up by
 * component name. Toggles are clicked through the message loop, so a click has taken effect before
 * a test reads the stored value.
 */
#include "../EditorFixture.h"

#include "framework/core/preferences/PreferencesSet.h"
#include "product/editor/preferences/PreferencesPanel.h"

namespace
{
class PreferencesPanelTest : public editortest::EditorFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NE(core, nullptr);
        panel = std::make_unique<PreferencesPanel>(preferences());
    }

    void TearDown() override { panel.reset(); }

    // Looks at the panel's direct children only and matches both name and type, so a child of
    // another type with the same name is passed over.
    template <typename Widget> Widget& widget(const juce::String& name) const
    {
        for (auto* child : panel->getChildren())
            if (child->getName() == name)
                if (auto* found = dynamic_cast<Widget*>(child))
                    return *found;

        ADD_FAILURE() << "no " << name;
        return *dynamic_cast<Widget*>(panel->getChildren().getFirst());
    }

    /** A click as the user makes it, delivered from the message loop. */
    void click(juce::Button& button)
    {
        // triggerClick only posts the click, so the old state is kept and the loop runs until it
        // differs. This suits only buttons whose toggle state changes with a click.
        const auto was = button.getToggleState();
        button.triggerClick();
        EXPECT_TRUE(messageLoop.runUntil([&] { return button.getToggleState() != was; }));
    }

    std::unique_ptr<PreferencesPanel> panel;
};

TEST_F(PreferencesPanelTest, TogglesAndZoomLieInOneColumnWithEvenMargins)
{
    // Rows start 30 pixels apart and are 20 high, which leaves 10 between them: the first ends at
    // 50, the next starts at 60.
    const std::pair<const char*, juce::Rectangle<int>> places[] = {
        {"Ask confirmation when losing unsaved changes", {30, 30, 340, 20}},
        {"Ask confirmation when overwriting another preset", {30, 60, 340, 20}},
        {"Show scribbles", {30, 90, 340, 20}},
        {"Show rotating wheels when processing", {30, 120, 340, 20}},
    };

    for (const auto& [name, bounds] : places)
    {
        auto& toggle = widget<juce::ToggleButton>(name);
        EXPECT_EQ(toggle.getBounds(), bounds) << name;
        EXPECT_EQ(toggle.getButtonText(), name);
    }

    auto& label = widget<juce::Label>("Zoom percentage");
    EXPECT_EQ(label.getText(), "Zoom:");
    EXPECT_EQ(label.getBounds(), juce::Rectangle<int>(30, 150, 142, 26));

    // The label ends at 30 + 142 = 172, so the box at 182 keeps a gap of 10.
    auto& zoom = widget<juce::ComboBox>("Choose scale percent");
    EXPECT_EQ(zoom.getBounds(), juce::Rectangle<int>(182, 150, 100, 26));
    // Text and id are joined so that one comparison covers the order, the wording and the rule
    // that an item's id is its percentage.
    juce::StringArray items;
    for (int i = 0; i < zoom.getNumItems(); ++i)
        items.add(zoom.getItemText(i) + "=" + juce::String(zoom.getItemId(i)));
    EXPECT_EQ(items.joinIntoString(" "),
              "50%=50 75%=75 100%=100 125%=125 150%=150 175%=175 200%=200");

    // The margins are 30 on each side: 30 + 340 + 30 = 400 across, and 150 + 26 + 30 = 206 down.
    EXPECT_EQ(panel->getBounds(), juce::Rectangle<int>(0, 0, 400, 206));
}

TEST_F(PreferencesPanelTest, EachControlShowsAndStoresItsPreference)
{
    using Set = kp::PreferencesSet;
    const std::pair<const char*, int> toggles[] = {
        {"Ask confirmation when losing unsaved changes", Set::confirmLosingChangesId},
        {"Ask confirmation when overwriting another preset", Set::confirmOverwritingPresetId},
        {"Show scribbles", ZelsResources::showScribblesId},
    };

    for (const auto& [name, id] : toggles)
    {
        auto& toggle = widget<juce::ToggleButton>(name);
        const auto was = (bool)preferences().getValue(id);
        EXPECT_EQ(toggle.getToggleState(), was) << name;
        click(toggle);
        EXPECT_EQ((bool)preferences().getValue(id), !was) << name;
    }

    auto& zoom = widget<juce::ComboBox>("Choose scale percent");
    EXPECT_EQ(zoom.getSelectedId(), 100);
    // The synchronous notification has the preference written before the next line reads it.
    zoom.setSelectedId(150, juce::sendNotificationSync);
    EXPECT_EQ((int)preferences().getValue(ZelsResources::userScalePercentId), 150);
    // The reverse direction: a value written to the preferences must show in the box without the
    // message loop running in between.
    preferences().setValue(ZelsResources::userScalePercentId, 75, false, true);
    EXPECT_EQ(zoom.getSelectedId(), 75);
}

TEST_F(PreferencesPanelTest, TheWheelsToggleWritesModesOneAndZeroAndLeavesModeTwoAlone)
{
    auto& toggle = widget<juce::ToggleButton>("Show rotating wheels when processing");
    const auto mode = [this] { return preferences().getValue(Resources::wheelsAnimationModeId); };
    // The type is checked apart from the value because a bool var also casts to 0 or 1, so the
    // cast alone would not notice a bool being stored.
    ASSERT_TRUE(mode().isInt());
    ASSERT_EQ((int)mode(), 1);
    EXPECT_TRUE(toggle.getToggleState());

    click(toggle);
    EXPECT_TRUE(mode().isInt());
    EXPECT_EQ((int)mode(), 0);

    click(toggle);
    EXPECT_EQ((int)mode(), 1);

    // The second click left the toggle on, and that is the state it must keep.
    preferences().setValue(Resources::wheelsAnimationModeId, 2, false, true);
    EXPECT_TRUE(toggle.getToggleState()) << "mode 2 keeps the state the toggle had";
}
} // namespace

/*
 * Drives the editor through its core and its widgets and checks that each side follows the other.
 * Every test starts with a fresh core and editor from the fixture, finds widgets by section, name
 * and type, then changes a parameter, a widget or a preference and reads the result on the other
 * side. Synchronous changes are checked on the next line; clicks and bus layout changes go through
 * the message loop, so those tests run it until the expected state appears. Expected bounds are
 * relative to the section's panel.
 */
#include "EditorFixture.h"

#include "framework/core/setup/PluginSetup.h"
#include "framework/ui/sprites/AbstractSpriteComponent.h"
#include "framework/ui/sprites/KnobLaF.h"
#include "framework/ui/sprites/SwitchLaF.h"
#include "product/editor/Editor.h"
#include "product/editor/assets/AssetManifest.h"

namespace
{
using panellayout::Section;

class EditorTest : public editortest::EditorFixture
{
protected:
    // A fatal failure here keeps the test body from running, so the tests may use core and editor
    // without checking them again.
    void SetUp() override
    {
        ASSERT_NE(core, nullptr);
        makeEditor();
    }

    /** The children of the section's panel with that name, in z-order. */
    juce::Array<juce::Component*> findAll(Section section, const juce::String& name) const
    {
        juce::Array<juce::Component*> found;

        for (auto* child : editor->getPanelComponent(section).getChildren())
            if (child->getName() == name)
                found.add(child);

        return found;
    }

    // A knob and its value label, or a switch and its LED, share one name, so the type decides
    // which is returned. The first match from the back of the z-order wins; null means that the
    // section has no such widget.
    template <typename Widget> Widget* find(Section section, const juce::String& name) const
    {
        for (auto* child : findAll(section, name))
            if (auto* widget = dynamic_cast<Widget*>(child))
                return widget;

        return nullptr;
    }

    kp::PluginSetup& setup() const { return *core->getSetup(); }

    void setBool(const juce::String& id, bool value)
    {
        core->setParameterBoolValue(kp::ParameterAddress(id), value, true, nullptr);
    }

    bool getBool(const juce::String& id) const
    {
        return setup().getParameterBoolValue(kp::ParameterAddress(id));
    }

};

//==============================================================================
struct PlaceCase
{
    Section section;
    const char* name;
    juce::Rectangle<int> bounds;
};

TEST_F(EditorTest, KnobsSitWhereThePanelsDrawThemAndFollowTheirParameters)
{
    // Each rectangle is x, y, width and height inside the section's panel, not inside the editor.
    const PlaceCase knobs[] = {
        {Section::mono, "in_level", {207, 48, 70, 70}},
        {Section::mono, "swell_top", {279, 48, 70, 70}},
        {Section::mono, "time_unsynced", {351, 48, 70, 70}},
        {Section::mono, "mix", {539, 48, 70, 70}},
        {Section::mono, "tone", {611, 48, 70, 70}},
        {Section::mono, "selector_top", {683, 48, 70, 70}},
        {Section::stereo, "swell_bottom", {243, 49, 70, 70}},
        {Section::stereo, "2nd_time_mult", {315, 49, 70, 70}},
        {Section::stereo, "stereo_mode", {575, 49, 70, 70}},
        {Section::stereo, "selector_bottom", {647, 49, 70, 70}},
        {Section::master, "wow", {100, 25, 70, 70}},
        {Section::master, "noise", {171, 25, 70, 70}},
        {Section::master, "out_level", {790, 25, 70, 70}},
        {Section::master, "eq1_freq", {243, 25, 70, 70}},
        {Section::master, "eq1_gain", {315, 25, 70, 70}},
        {Section::master, "eq1_q", {387, 25, 70, 70}},
        {Section::master, "eq2_freq", {504, 25, 70, 70}},
        {Section::master, "eq2_gain", {576, 25, 70, 70}},
        {Section::master, "eq2_q", {648, 25, 70, 70}},
    };

    for (const auto& place : knobs)
    {
        SCOPED_TRACE(place.name);
        auto* knob = find<juce::Slider>(place.section, place.name);
        ASSERT_NE(knob, nullptr);
        EXPECT_EQ(knob->getBounds(), place.bounds);
        EXPECT_NE(dynamic_cast<kp::box::KnobLaF*>(&knob->getLookAndFeel()), nullptr);

        // A list parameter moves in steps; take its last choice.
        core->setParameterNormalisedValue(kp::ParameterAddress(place.name), 1.0f, true, nullptr);
        // The first half goes from parameter to knob, the second from knob to parameter. The knob
        // works on the normalised range 0 to 1, whatever the parameter's own units are.
        EXPECT_FLOAT_EQ((float)knob->getValue(), 1.0f);
        // The synchronous notification runs the slider's listeners before setValue returns, so the
        // parameter can be read at once, without the message loop.
        knob->setValue(0.0, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ(setup().getParameterNormalisedValue(kp::ParameterAddress(place.name)),
                        0.0f);
    }
}

TEST_F(EditorTest, SwitchesAndTheirLedsShareTheParameterAndFollowIt)
{
    const PlaceCase switches[] = {
        {Section::mono, "rec1top", {773, 18, 33, 33}},
        {Section::mono, "rec4top", {773, 117, 33, 33}},
        {Section::mono, "play2top", {845, 51, 33, 33}},
        {Section::mono, "link_top", {809, 66, 33, 33}},
        {Section::mono, "time_sync", {370, 134, 33, 33}},
        {Section::stereo, "rec3bottom", {773, 84, 33, 33}},
        {Section::stereo, "play4bottom", {845, 117, 33, 33}},
        {Section::stereo, "link_bottom", {809, 68, 33, 33}},
        {Section::master, "stereo_show", {737, 46, 33, 33}},
        {Section::master, "eq_power", {463, 46, 33, 33}},
    };

    for (const auto& place : switches)
    {
        SCOPED_TRACE(place.name);
        auto* button = find<juce::Button>(place.section, place.name);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->getBounds(), place.bounds);
        EXPECT_NE(dynamic_cast<kp::box::SwitchLaF*>(&button->getLookAndFeel()), nullptr);

        // The order matters: ending on false leaves the parameter off, so the click below has to
        // turn it on for the wait to succeed.
        for (const bool on : {true, false})
        {
            setBool(place.name, on);
            EXPECT_EQ(button->getToggleState(), on);
        }

        // triggerClick only posts a message; the button acts on it once the loop runs.
        button->triggerClick();
        EXPECT_TRUE(messageLoop.runUntil([&] { return getBool(place.name); }));
    }

    // An LED has its switch's name and size but its own place: link_top's lies 33 above the
    // switch, at y 33 against 66, while time_sync's lies 33 to its left, at x 337 against 370.
    const PlaceCase leds[] = {
        {Section::mono, "link_top", {809, 33, 33, 33}},
        {Section::mono, "time_sync", {337, 134, 33, 33}},
        {Section::stereo, "link_bottom", {809, 35, 33, 33}},
        {Section::master, "eq_power", {463, 13, 33, 33}},
        {Section::master, "stereo_show", {737, 13, 33, 33}},
    };

    for (const auto& place : leds)
    {
        SCOPED_TRACE(place.name);
        // Asking for a sprite component passes over the button of the same name.
        auto* led = find<kp::AbstractSpriteComponent>(place.section, place.name);
        ASSERT_NE(led, nullptr);
        EXPECT_EQ(led->getBounds(), place.bounds);
        // Off is set first, so that the change to frame 1 is seen to come from the parameter and
        // not from the state the LED started in.
        setBool(place.name, false);
        EXPECT_EQ(led->getCurrentFrame(), 0);
        setBool(place.name, true);
        EXPECT_EQ(led->getCurrentFrame(), 1);
    }
}

TEST_F(EditorTest, TheSyncLabelShowsTheChosenValueUnderAnInvisibleMenuButton)
{
    auto* label = find<kp::AbstractSpriteComponent>(Section::mono, "time_synced");
    auto* button = find<juce::TextButton>(Section::mono, "timeSyncedButton");
    ASSERT_NE(label, nullptr);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(label->getBounds(), juce::Rectangle<int>(458, 142, 44, 17));
    EXPECT_EQ(button->getBounds(), label->getBounds());

    // Later children are drawn on top and are offered the mouse first. The button has to come
    // after the label, or the label would lie over it and could take the click.
    auto& children = editor->getPanelComponent(Section::mono).getChildren();
    EXPECT_GT(children.indexOf(button), children.indexOf(label));

    // The label's frames run in the order of the parameter's choices, so choice 3 shows frame 3.
    core->setParameterIndex(kp::ParameterAddress("time_synced"), 3, true, nullptr);
    EXPECT_EQ(label->getCurrentFrame(), 3);
}

TEST_F(EditorTest, ValueLabelsSitAboveTheirKnobsAndShowOnlyWhileTheKnobIsHeld)
{
    const std::pair<const char*, Section> labelled[] = {
        {"time_unsynced", Section::mono}, {"eq1_freq", Section::master},
        {"eq1_gain", Section::master},    {"eq1_q", Section::master},
        {"eq2_freq", Section::master},    {"eq2_gain", Section::master},
        {"eq2_q", Section::master}};

    for (const auto& [name, section] : labelled)
    {
        SCOPED_TRACE(name);
        auto* label = find<juce::Label>(section, name);
        auto* knob = find<juce::Slider>(section, name);
        ASSERT_NE(label, nullptr);
        // For time_unsynced the knob is at 351, 48, so the label is at 354, 28. Being 20 high, it
        // ends at y 48, exactly where the knob begins.
        EXPECT_EQ(label->getBounds(), knob->getBounds().translated(3, -20).withSize(65, 20));
        EXPECT_FALSE(label->isVisible());
        // The text is filled in even while the label is hidden, so it is ready when a press shows
        // it.
        EXPECT_FALSE(label->getText().isEmpty());
    }

    // Not every knob has a value label; this one shows that find gives null for a missing one.
    EXPECT_EQ(find<juce::Label>(Section::mono, "in_level"), nullptr);
    EXPECT_EQ(find<juce::Label>(Section::mono, "time_unsynced")->getBounds(),
              juce::Rectangle<int>(354, 28, 65, 20));
}

TEST_F(EditorTest, CentredKnobsSnapToTheMiddleOthersPassFreely)
{
    // The third value tells whether the knob snaps to its middle.
    for (const auto& [name, section, snaps] :
         {std::tuple{"tone", Section::mono, true}, {"eq1_gain", Section::master, true},
          {"eq2_gain", Section::master, true}, {"out_level", Section::master, true},
          {"mix", Section::mono, false}, {"eq1_q", Section::master, false}})
    {
        SCOPED_TRACE(name);
        auto* knob = find<juce::Slider>(section, name);
        // 0.49 is 0.01 away from the middle and is pulled to 0.5, while 0.475 is 0.025 away and
        // passes unchanged. The reach of the snap therefore lies between those two distances.
        EXPECT_EQ(knob->snapValue(0.49, juce::Slider::absoluteDrag), snaps ? 0.5 : 0.49);
        EXPECT_EQ(knob->snapValue(0.475, juce::Slider::absoluteDrag), 0.475);
    }
}

TEST_F(EditorTest, PanelsStackUnderTheToolbarAndTheStereoSectionFollowsItsSwitch)
{
    auto& monoPanel = editor->getPanelComponent(Section::mono);
    auto& stereoPanel = editor->getPanelComponent(Section::stereo);
    auto& masterPanel = editor->getPanelComponent(Section::master);
    // With an empty stereo panel, the height comparisons below would hold even if hiding it
    // changed nothing.
    ASSERT_GT(stereoPanel.getHeight(), 0);

    setBool("stereo_show", true);
    EXPECT_TRUE(stereoPanel.isVisible());
    EXPECT_GT(monoPanel.getY(), panellayout::toolbarHeight);
    // Each panel starts where the one above it ends, and the editor ends with the master panel, so
    // no gap or overlap can appear.
    EXPECT_EQ(stereoPanel.getY(), monoPanel.getBottom());
    EXPECT_EQ(masterPanel.getY(), stereoPanel.getBottom());
    EXPECT_EQ(editor->getHeight(), masterPanel.getBottom());
    EXPECT_EQ(editor->getWidth(), monoPanel.getWidth());
    const auto tallHeight = editor->getHeight();

    setBool("stereo_show", false);
    EXPECT_FALSE(stereoPanel.isVisible());
    EXPECT_EQ(masterPanel.getY(), monoPanel.getBottom());
    // Hiding the section moves the master panel up and shortens the editor by exactly the stereo
    // panel's height. The hidden panel keeps its size, which is why it can still be read here.
    EXPECT_EQ(editor->getHeight(), tallHeight - stereoPanel.getHeight());
    // The switch stays enabled while the section is hidden, or the user could not bring it back.
    EXPECT_TRUE(find<juce::Button>(Section::master, "stereo_show")->isEnabled());
}

TEST_F(EditorTest, AMonoOutputHidesTheStereoSectionAndDisablesItsSwitch)
{
    // The section is shown first, so that its disappearance can only come from the new layout.
    setBool("stereo_show", true);
    const auto stereoHeight = editor->getHeight();

    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add(juce::AudioChannelSet::mono());
    mono.outputBuses.add(juce::AudioChannelSet::mono());
    ASSERT_TRUE(core->setBusesLayout(mono));

    // The editor may react to the new layout only after setBusesLayout has returned, so the loop
    // runs until the panel is gone.
    EXPECT_TRUE(messageLoop.runUntil(
        [&] { return !editor->getPanelComponent(Section::stereo).isVisible(); }));
    EXPECT_FALSE(find<juce::Button>(Section::master, "stereo_show")->isEnabled());
    // Only the display changes. The parameter keeps the user's choice, although a mono output
    // cannot show it.
    EXPECT_TRUE(getBool("stereo_show"));
    EXPECT_EQ(editor->getHeight(),
              stereoHeight - editor->getPanelComponent(Section::stereo).getHeight());
}

TEST_F(EditorTest, LinkedHeadsMirrorRecordAndPlayWithinTheirSectionOnly)
{
    // The click is posted; the switch it flips says that it has been handled.
    auto click = [this](Section section, const juce::String& name) {
        const auto was = getBool(name);
        find<juce::Button>(section, name)->triggerClick();
        // A failed ASSERT in a lambda returns from the lambda only; the test itself goes on to its
        // next check.
        ASSERT_TRUE(messageLoop.runUntil([&] { return getBool(name) != was; })) << name;
    };

    // All four start equal, so a later difference or match comes from the clicks.
    for (const auto* id : {"rec2top", "play2top", "rec2bottom", "play2bottom"})
        setBool(id, false);

    setBool("link_top", true);
    setBool("link_bottom", false);
    click(Section::mono, "rec2top");
    EXPECT_TRUE(getBool("rec2top"));
    EXPECT_TRUE(getBool("play2top"));
    EXPECT_TRUE(find<juce::Button>(Section::mono, "play2top")->getToggleState());
    EXPECT_FALSE(getBool("rec2bottom"));
    EXPECT_FALSE(getBool("play2bottom"));

    // The link works both ways: here play leads and record follows.
    click(Section::mono, "play2top");
    EXPECT_FALSE(getBool("play2top"));
    EXPECT_FALSE(getBool("rec2top"));

    click(Section::stereo, "rec2bottom");
    EXPECT_TRUE(getBool("rec2bottom"));
    EXPECT_FALSE(getBool("play2bottom"));

    // At this point rec2bottom is on and play2bottom is off. The click turns play on, and record
    // has to stay on: the partner takes the clicked switch's value. If it were merely flipped, it
    // would go off here.
    setBool("link_bottom", true);
    click(Section::stereo, "play2bottom");
    EXPECT_TRUE(getBool("play2bottom"));
    EXPECT_TRUE(getBool("rec2bottom"));
    // The link joins record and play of the same head, so the click leaves head 3 alone.
    EXPECT_FALSE(getBool("play3bottom"));

    setBool("link_top", false);
    setBool("link_bottom", false);
    // Both top switches are off again after the earlier click, so with the link off only record
    // may change.
    click(Section::mono, "rec2top");
    EXPECT_TRUE(getBool("rec2top"));
    EXPECT_FALSE(getBool("play2top"));
}

TEST_F(EditorTest, TheMetersAndTheStripFollowTheTimer)
{
    auto* monoMeter = find<kp::AbstractSpriteComponent>(Section::mono, "meter");
    auto* stereoMeter = find<kp::AbstractSpriteComponent>(Section::stereo, "meter");
    ASSERT_NE(monoMeter, nullptr);
    ASSERT_NE(stereoMeter, nullptr);
    EXPECT_EQ(monoMeter->getBounds(), juce::Rectangle<int>(445, 48, 70, 70));
    EXPECT_EQ(stereoMeter->getBounds(), juce::Rectangle<int>(445, 49, 70, 70));

    preferences().setValue(WheelsModePopupMenuHelper::modePreferenceId, 0, false, true);
    // Calling the callback directly makes the update happen now, so the test need not wait for the
    // timer.
    editor->timerCallback(Editor::animationTimerId);

    kp::AbstractSpriteComponent* strip = nullptr;

    // The strip is a child of the editor itself, not of a section's panel, so find cannot reach
    // it.
    for (auto* child : editor->getChildren())
        if (child->getName() == "top")
            strip = dynamic_cast<kp::AbstractSpriteComponent*>(child);

    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->getCurrentFrame(), 0);
    EXPECT_FALSE(strip->getChildComponent(0)->isVisible());

    preferences().setValue(WheelsModePopupMenuHelper::modePreferenceId, 2, false, true);
    editor->timerCallback(Editor::animationTimerId);
    // Mode 0 gives frame 0 with the strip's child hidden; mode 2 gives frame 1 with the child
    // shown. The timer callback reads the preference, so a changed mode appears at the next tick.
    EXPECT_EQ(strip->getCurrentFrame(), 1);
    EXPECT_TRUE(strip->getChildComponent(0)->isVisible());
    EXPECT_EQ(strip->getChildComponent(0)->getBounds(), juce::Rectangle<int>(148, 33, 634, 78));
}
} // namespace

namespace
{
TEST_F(EditorTest, ScribblesLiveBelowTheToolbarAndComeFromTheScribbleArchive)
{
    EXPECT_EQ(editor->getScribbleArea(),
              editor->getLocalBounds().withTop(panellayout::toolbarHeight));
    // The addresses are compared: the editor has to hand out the shared archive itself, not a
    // second box with equal contents.
    EXPECT_EQ(editor->getScribbleBox(), &assets::getArchive<assets::Archive::scribble>());
    EXPECT_TRUE(editor->getOptions().showsImportExportItems);
    EXPECT_EQ(editor->getOptions().manualFile.getFileName(), "Calvenor Zels - User Manual.pdf");

    // An editor this low leaves no room below the toolbar. The height has to stop at 0 and not
    // become negative.
    editor->setSize(editor->getWidth(), 30);
    EXPECT_EQ(editor->getScribbleArea().getHeight(), 0);
}
} // namespace

namespace
{
TEST_F(EditorTest, ThePreferencesWindowIsAHiddenChildShowingThePanelAndOnlyHidesWhenClosed)
{
    auto* window = dynamic_cast<ZelsEditor::PreferencesWindow*>(editor->getPreferencesPanel());
    ASSERT_NE(window, nullptr);
    // The window lives inside the editor and not on the desktop, so it moves and disappears
    // together with the editor.
    EXPECT_EQ(window->getParentComponent(), editor.get());
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->isOnDesktop());

    auto* panel = window->getContentComponent();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getName(), "preferencesPanel");
    EXPECT_EQ(panel->getBounds().getWidth(), 400);
    EXPECT_EQ(panel->getBounds().getHeight(), 206);
    EXPECT_TRUE(editor->getLocalBounds().contains(window->getBounds()));

    // Dragged far off, the window stays wholly inside the editor.
    window->setVisible(true);
    auto* constrainer = window->getConstrainer();
    ASSERT_NE(constrainer, nullptr);
    auto bounds = window->getBounds() + juce::Point<int>(5000, 5000);
    // The four false flags say that no edge is being stretched, so the constrainer treats this as
    // a move and shifts the window back without having to resize it.
    constrainer->setBoundsForComponent(window, bounds, false, false, false, false);
    EXPECT_TRUE(editor->getLocalBounds().contains(window->getBounds()));

    // The editor keeps the same window, so it can be shown again after closing.
    window->closeButtonPressed();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(editor->getPreferencesPanel(), window) << "hidden, not deleted";
}
} // namespace


// The toolbar's preset actions as a user takes them (synthetic X input through xdotool): a
// preset saved under a typed name, renamed and deleted through the preset menu with their
// prompts and questions, and the user database found as it was left after a restart; presets
// stepped through and heard; the state copied and pasted back through the burger menu.
#include "PanelGeometry.h"
#include "ProgramTest.h"
#include "SavedState.h"

#include "framework/presets/PresetManager.h"

#include <iostream>

using namespace zeltest;

namespace
{
constexpr int dialogTimeoutMs = 15000; // bounds of the polls, generous for a loaded machine
constexpr int pollIntervalMs = 20;
constexpr int clickRetryMs = 5000; // a click without effect for this long was lost: repeat it

// Toolbar places in the editor's coordinates.
const juce::Point<int> saveAsButton{460, 27};
const juce::Point<int> presetButton{262, 20};
const juce::Point<int> previousButton{55, 20};
const juce::Point<int> nextButton{86, 20};
const juce::Point<int> burgerButton{910, 20};

// Where the menus open, away from the tape wheels (which turn): below the preset button, left of
// the wheels; below the burger button, right of them and as far right as the screen goes, for
// a menu moved left to fit.
const juce::Rectangle<int> presetMenuArea{105, 45, 40, 100};
const juce::Rectangle<int> burgerMenuArea{800, 40, screenWidth, 260};

// The burger menu's items as the keyboard reaches them from the top.
constexpr int versionDowns = 1, copyStateDowns = 6, pasteStateDowns = 7;

bool differ(const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return true;
    return false;
}

class ToolbarPresets : public ProgramTest
{
protected:
    /** Runs an X tool on the test's display with these arguments; whether it ended with code
        0, and its output. */
    bool runOnDisplay(const juce::String& tool, const juce::StringArray& arguments,
                      juce::String& output)
    {
        juce::StringArray command{"/usr/bin/env", "DISPLAY=" + rig->display->getName(),
                                  AccountProcess::findProgram(tool).getFullPathName()};
        command.addArray(arguments);
        juce::ChildProcess process;
        if (!process.start(command))
            return false;
        output = process.readAllProcessOutput();
        return process.waitForProcessToFinish(dialogTimeoutMs) && process.getExitCode() == 0;
    }

    /** Runs xdotool with these commands (one chain). */
    void xdotool(const juce::StringArray& commands)
    {
        juce::String output;
        ASSERT_TRUE(runOnDisplay("xdotool", commands, output)) << "xdotool: " << output;
    }

    /** Waits until the clipboard holds a state of the product, as the program serves it. */
    void waitForStateOnClipboard()
    {
        EXPECT_TRUE(waitUntil(
            [&]
            {
                juce::String text;
                if (!runOnDisplay("xclip", {"-out", "-selection", "clipboard"}, text))
                    return false;
                const auto state = juce::parseXML(text);
                const auto* effect = state != nullptr ? state->getChildByName("effect") : nullptr;
                return effect != nullptr && effect->getStringAttribute("id") == "TA_MIRVANE";
            }))
            << "the state was not copied to the clipboard";
    }

    void click(juce::Point<int> at)
    {
        xdotool({"mousemove", juce::String(at.x), juce::String(at.y), "click", "1"});
    }

    /** Clicks at the point until its effect shows; a loaded X server now and then loses a
        click, so one that shows nothing for clickRetryMs is repeated. Whether it showed. */
    bool clickUntil(juce::Point<int> at, const std::function<bool()>& shows)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)dialogTimeoutMs;
        for (;;)
        {
            click(at);
            const auto retry = juce::Time::getMillisecondCounter() + (juce::uint32)clickRetryMs;
            while (!shows())
            {
                const auto now = juce::Time::getMillisecondCounter();
                if (now > end)
                    return false;
                if (now > retry)
                    break;
                juce::Thread::sleep(pollIntervalMs);
            }
            if (shows())
                return true;
            std::cerr << "no effect of the click at " << at.toString() << ", clicking again\n";
        }
    }

    /** Clicks the button until the dialog shows. */
    void clickForDialog(juce::Point<int> button, const juce::String& title)
    {
        EXPECT_TRUE(clickUntil(button, [&] { return !screen().findWindows(title).empty(); }))
            << "no dialog " << title;
    }

    /** Clicks the button until the area differs from before, then waits until it holds
        still; the area then. */
    juce::Image clickAndWaitForChange(juce::Point<int> button, const juce::Rectangle<int>& area)
    {
        const auto before = grab(area);
        EXPECT_TRUE(clickUntil(button, [&] { return differ(grab(area), before); }))
            << "nothing changed at " << area.toString();
        return waitForStill(area);
    }

    /** Waits for the dialog, answers it with the keys (typing the text first when there is
        one) and waits until it has gone. */
    void answer(const juce::String& title, const juce::String& text, const juce::String& keys)
    {
        const auto dialog = screen().waitForWindow(title, dialogTimeoutMs);
        saveScreenshot("presets-" + title.toLowerCase().replaceCharacter(' ', '-'));
        ASSERT_TRUE(dialog.has_value()) << "no dialog " << title;
        const auto centre = screen().getBounds(*dialog).getCentre();
        xdotool({"mousemove", juce::String(centre.x), juce::String(centre.y)});
        if (text.isNotEmpty())
        {
            xdotool({"key", "ctrl+a"});
            xdotool({"type", "--delay", "20", text});
        }
        xdotool({"key", keys});
        ASSERT_TRUE(waitUntil([&] { return screen().findWindows(title).empty(); }))
            << "the dialog " << title << " stays";
    }

    juce::Image grab(const juce::Rectangle<int>& area)
    {
        return screen().takeScreenshot().getClippedImage(area);
    }

    /** Waits until the area differs from before, then until it holds still; the area then. */
    juce::Image waitForChange(const juce::Image& before, const juce::Rectangle<int>& area)
    {
        EXPECT_TRUE(waitUntil([&] { return differ(grab(area), before); }))
            << "nothing changed at " << area.toString();
        return waitForStill(area);
    }

    /** Waits until the area holds still; the area then. */
    juce::Image waitForStill(const juce::Rectangle<int>& area)
    {
        auto now = grab(area);
        EXPECT_TRUE(waitUntil(
            [&]
            {
                const auto previous = now;
                now = grab(area);
                return !differ(previous, now);
            }))
            << area.toString() << " does not settle";
        return now;
    }

    /** Clicks the button until its menu shows in the area; the area then. */
    juce::Image openMenu(juce::Point<int> button, const juce::Rectangle<int>& area)
    {
        return clickAndWaitForChange(button, area);
    }

    /** Picks the item of the open menu reached with that many Down keys. */
    void pickWithKeys(int downs)
    {
        juce::StringArray commands{"key", "--delay", "100"};
        for (int i = 0; i < downs; ++i)
            commands.add("Down");
        commands.add("Return");
        xdotool(commands);
    }

    /** Opens the preset menu and picks the item reached with that many Down keys. */
    void pickFromPresetMenu(juce::Point<int> window, int downs)
    {
        openMenu(window + presetButton, presetMenuArea + window);
        pickWithKeys(downs);
    }

    /** The window's origin once the toolbar shows (its buttons' faces are not black). */
    juce::Point<int> waitForToolbar(const juce::String& logName,
                                    std::unique_ptr<AccountProcess>& program)
    {
        program = startProgram(logName);
        const auto window = screen().waitForWindow(productName, windowTimeoutMs);
        EXPECT_TRUE(window.has_value()) << "no window";
        if (!window.has_value())
            return {};
        juce::Point<int> origin;
        EXPECT_TRUE(waitUntil(
            [&]
            {
                // The window is placed after it shows.
                origin = screen().getBounds(*window).getPosition();
                const auto face = origin + saveAsButton;
                return !origin.isOrigin() &&
                       screen().takeScreenshot().getPixelAt(face.x, face.y) != juce::Colours::black;
            }))
            << "the toolbar does not show";
        return origin;
    }

    static bool waitUntil(const std::function<bool()>& done)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)dialogTimeoutMs;
        while (!done())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            juce::Thread::sleep(pollIntervalMs);
        }
        return true;
    }

    juce::StringArray storedNames()
    {
        kp::PresetManager presets("Zel MIRVANE", 0,
                                  rig->getUserFolder().getChildFile("presets.db"));
        juce::StringArray names;
        if (!presets.open(false, false))
        {
            ADD_FAILURE() << "the user database does not open";
            return names;
        }
        for (int slot = 0; slot < presets.getNumPresets(0); ++slot)
            names.add(presets.getPresetName(0, slot));
        return names;
    }

    /** The effect state the program saved when it ended. */
    std::unique_ptr<juce::XmlElement> savedState()
    {
        auto state = savedstate::decodeState(readSettings()->getValue("filterState"));
        EXPECT_NE(state, nullptr) << "no saved state";
        return state;
    }

    static PanelGeometry geometryAt(juce::Point<int> origin)
    {
        PanelGeometry geometry;
        geometry.window.setPosition(origin);
        return geometry;
    }
};

TEST_F(ToolbarPresets, SavedRenamedAndDeletedPresetsAreFoundAfterARestart)
{
    ASSERT_NO_FATAL_FAILURE(install());
    ASSERT_NO_FATAL_FAILURE(writeJackSettings());

    {
        SCOPED_TRACE("save as");
        std::unique_ptr<AccountProcess> program;
        const auto origin = waitForToolbar("presets-save-as", program);
        ASSERT_NE(program, nullptr);

        clickForDialog(origin + saveAsButton, "New preset");
        ASSERT_NO_FATAL_FAILURE(answer("New preset", "E2E Lead", "Return"));
        ASSERT_NO_FATAL_FAILURE(closeLikeAUser(*program, {productName}));
    }
    auto names = storedNames();
    ASSERT_TRUE(names.contains("E2E Lead")) << names.joinIntoString(", ").toStdString();
    const auto count = names.size();

    {
        SCOPED_TRACE("rename and delete");
        std::unique_ptr<AccountProcess> program;
        const auto origin = waitForToolbar("presets-rename-delete", program);
        ASSERT_NE(program, nullptr);

        // The current preset is the one saved: "Rename" is the first item, "Delete" the second.
        ASSERT_NO_FATAL_FAILURE(pickFromPresetMenu(origin, 1));
        ASSERT_NO_FATAL_FAILURE(answer("Rename preset", "E2E Bass", "Return"));
        ASSERT_NO_FATAL_FAILURE(closeLikeAUser(*program, {productName}));
    }
    names = storedNames();
    EXPECT_TRUE(names.contains("E2E Bass"));
    EXPECT_FALSE(names.contains("E2E Lead"));

    {
        SCOPED_TRACE("delete");
        std::unique_ptr<AccountProcess> program;
        const auto origin = waitForToolbar("presets-delete", program);
        ASSERT_NE(program, nullptr);
        ASSERT_NO_FATAL_FAILURE(pickFromPresetMenu(origin, 2));
        ASSERT_NO_FATAL_FAILURE(answer("Delete preset", {}, "Return"));
        ASSERT_NO_FATAL_FAILURE(closeLikeAUser(*program, {productName}));
    }
    names = storedNames();
    EXPECT_FALSE(names.contains("E2E Bass"));
    EXPECT_EQ(names.size(), count - 1);
}

TEST_F(ToolbarPresets, NextAndPreviousWrapAroundTheBankAndEachLoadedPresetIsHeard)
{
    ASSERT_NO_FATAL_FAILURE(writeJackSettings());
    std::unique_ptr<AccountProcess> program;
    const auto origin = waitForToolbar("presets-step", program);
    ASSERT_NE(program, nullptr);

    // The default state and the same with the first head on, saved under names that sort
    // first and last in the bank.
    const juce::String oneHead = "Aa E2E one head", twoHeads = "Zz E2E two heads";
    clickForDialog(origin + saveAsButton, "New preset");
    ASSERT_NO_FATAL_FAILURE(answer("New preset", oneHead, "Return"));
    const auto play1 = geometryAt(origin).findSwitch(panellayout::Section::mono, "play1top");
    clickAndWaitForChange(play1.getCentre(), play1);
    clickForDialog(origin + saveAsButton, "New preset");
    ASSERT_NO_FATAL_FAILURE(answer("New preset", twoHeads, "Return"));

    // The program inserts the slot and then stores the named preset in it: wait for both.
    juce::StringArray names;
    EXPECT_TRUE(waitUntil(
        [&]
        {
            names = storedNames();
            return names.contains(twoHeads) && !names.contains({});
        }));
    names.sort(true);
    ASSERT_EQ(names[0], oneHead) << names.joinIntoString(", ");
    ASSERT_EQ(names[names.size() - 1], twoHeads) << names.joinIntoString(", ");

    // Each step loads at the click; the first head's switch shows it.
    const Arrival firstHead{firstHeadFraction * defaultTimeSeconds, true};
    const Arrival fourthHead{defaultTimeSeconds, true};
    {
        SCOPED_TRACE("next, from the last preset to the first");
        ASSERT_NO_FATAL_FAILURE(clickAndWaitForChange(origin + nextButton, play1));
        expectEchoes({{firstHead.seconds, false}, fourthHead});
    }
    {
        SCOPED_TRACE("previous, from the first preset to the last");
        ASSERT_NO_FATAL_FAILURE(clickAndWaitForChange(origin + previousButton, play1));
        expectEchoes({firstHead, fourthHead});
    }
    ASSERT_NO_FATAL_FAILURE(closeLikeAUser(*program, {productName}));

    const auto state = savedState();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->getStringAttribute("source_preset_name"), twoHeads);
    EXPECT_EQ(state->getIntAttribute("setup_dirty", -1), 0);
}

TEST_F(ToolbarPresets, StateCopiedThroughTheBurgerMenuComesBackWhenPasted)
{
    ASSERT_NO_FATAL_FAILURE(writeJackSettings());
    std::unique_ptr<AccountProcess> program;
    const auto origin = waitForToolbar("presets-copy-paste", program);
    ASSERT_NE(program, nullptr);
    const auto burger = origin + burgerButton;
    const auto menuArea = (burgerMenuArea + origin).getIntersection({screenWidth, screenHeight});
    const auto closedMenu = waitForStill(menuArea);

    // The clipboard is empty: nothing to paste.
    const auto menuWithoutState = openMenu(burger, menuArea);
    saveScreenshot("burger-menu");
    pickWithKeys(copyStateDowns);
    waitForStateOnClipboard();

    // The time knob turned by the wheel.
    const auto knob = geometryAt(origin).findKnob(panellayout::Section::mono, "time_unsynced");
    const auto copiedKnob = grab(knob);
    xdotool({"mousemove", juce::String(knob.getCentreX()), juce::String(knob.getCentreY()),
             "click", "--repeat", "5", "--delay", "50", "4"});
    waitForChange(copiedKnob, knob);

    const auto menuWithState = openMenu(burger, menuArea);
    EXPECT_TRUE(differ(menuWithState, menuWithoutState)) << "the copied state cannot be pasted";
    pickWithKeys(pasteStateDowns);
    ASSERT_NO_FATAL_FAILURE(answer("Unsaved changes", {}, "Return"));
    EXPECT_TRUE(waitUntil([&] { return !differ(grab(knob), copiedKnob); }))
        << "the knob does not show the pasted time";

    // Text that is not a state (the version, copied by the menu's first item) is not offered
    // for pasting.
    openMenu(burger, menuArea);
    pickWithKeys(versionDowns);
    ASSERT_NO_FATAL_FAILURE(answer("Copied to the clipboard", {}, "Return"));
    EXPECT_FALSE(differ(openMenu(burger, menuArea), menuWithoutState))
        << "the menu offers to paste the version text";
    xdotool({"key", "Escape"});
    EXPECT_TRUE(waitUntil([&] { return !differ(grab(menuArea), closedMenu); }))
        << "the menu stays";
    ASSERT_NO_FATAL_FAILURE(closeLikeAUser(*program, {productName}));

    const auto state = savedState();
    ASSERT_NE(state, nullptr);
    const auto* time = savedstate::findParameter(*state, "time_unsynced");
    ASSERT_NE(time, nullptr);
    EXPECT_NEAR(time->getDoubleAttribute("user_value"), defaultTimeSeconds, 1.0e-6);
}
} // namespace

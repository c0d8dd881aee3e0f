// The toolbar's preset actions as a user takes them: a preset saved under a typed name, renamed
// and deleted through the preset menu with their prompts and questions (synthetic X input
// through xdotool), and the user database found as it was left after a restart.
#include "ProgramTest.h"

#include "framework/presets/PresetManager.h"

using namespace zeltest;

namespace
{
constexpr int dialogTimeoutMs = 15000; // bounds of the polls, generous for a loaded machine
constexpr int pollIntervalMs = 20;

// Toolbar places in the editor's coordinates.
const juce::Point<int> saveAsButton{460, 27};
const juce::Point<int> presetButton{262, 20};

class ToolbarPresets : public ProgramTest
{
protected:
    /** Runs xdotool on the test's display with these commands (one chain). */
    void xdotool(const juce::StringArray& commands)
    {
        juce::StringArray arguments{"/usr/bin/env", "DISPLAY=" + rig->display->getName(),
                                    AccountProcess::findProgram("xdotool").getFullPathName()};
        arguments.addArray(commands);
        juce::ChildProcess process;
        ASSERT_TRUE(process.start(arguments)) << "cannot run xdotool";
        const auto output = process.readAllProcessOutput();
        ASSERT_TRUE(process.waitForProcessToFinish(dialogTimeoutMs));
        ASSERT_EQ(process.getExitCode(), 0u) << output;
    }

    void click(juce::Point<int> at)
    {
        xdotool({"mousemove", juce::String(at.x), juce::String(at.y), "click", "1"});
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

    /** Opens the preset menu and picks the item reached with that many Down keys. */
    void pickFromPresetMenu(juce::Point<int> window, int downs)
    {
        // The menu opens below the button, over the panel.
        const juce::Rectangle<int> below(window.x + 110, window.y + 45, 200, 100);
        const auto before = screen().takeScreenshot().getClippedImage(below);
        click(window + presetButton);
        ASSERT_TRUE(waitUntil(
            [&]
            {
                const auto now = screen().takeScreenshot().getClippedImage(below);
                for (int y = 0; y < below.getHeight(); y += 4)
                    for (int x = 0; x < below.getWidth(); x += 4)
                        if (now.getPixelAt(x, y) != before.getPixelAt(x, y))
                            return true;
                return false;
            }))
            << "no preset menu";
        juce::StringArray commands{"key", "--delay", "100"};
        for (int i = 0; i < downs; ++i)
            commands.add("Down");
        commands.add("Return");
        xdotool(commands);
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

        click(origin + saveAsButton);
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
} // namespace

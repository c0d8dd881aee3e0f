// The real program as a user runs it: installed, started under a virtual display with JACK's
// dummy driver, as an account whose home folder is fresh, fed a test signal through JACK,
// closed through its window.
#include "ProgramTest.h"
#include "SavedState.h"

#include "framework/presets/BinaryXml.h"

#include <functional>
#include <string>

using namespace zeltest;
using namespace zeltest::savedstate;

namespace
{
const juce::String errorTitle = "Zel MIRVANE Error"; // the placeholder's message box

// Compares the channels one by one and leaves alpha out; with the tolerance of 8 an expected 0x20
// (32) accepts 24 to 40.
void expectColourNear(juce::Colour actual, juce::uint32 expectedArgb)
{
    constexpr int tolerance = 8;
    const juce::Colour expected(expectedArgb);
    EXPECT_NEAR(actual.getRed(), expected.getRed(), tolerance) << actual.toDisplayString(false);
    EXPECT_NEAR(actual.getGreen(), expected.getGreen(), tolerance) << actual.toDisplayString(false);
    EXPECT_NEAR(actual.getBlue(), expected.getBlue(), tolerance) << actual.toDisplayString(false);
}

//==============================================================================
class StandaloneProgram : public ProgramTest
{
};

//==============================================================================
TEST_F(StandaloneProgram, EchoesAtTheDefaultTimesAndASecondStartRestoresWhatItSaved)
{
    // Only the audio device is set, so the time, the selector and the window's place must come
    // from the program's own defaults.
    ASSERT_NO_FATAL_FAILURE(writeJackSettings());

    juce::Rectangle<int> firstPlace;
    {
        SCOPED_TRACE("first start");
        auto program = startProgram("first-start");
        ASSERT_TRUE(program->isStarted());
        const auto window = screen().waitForWindow(productName, windowTimeoutMs);
        ASSERT_TRUE(window.has_value()) << "no window titled " << productName;

        // One echo at the default time and none at twice that time: the default state does not
        // repeat.
        ASSERT_NO_FATAL_FAILURE(
            expectEchoes({{defaultTimeSeconds, true}, {2.0 * defaultTimeSeconds, false}}));
        saveScreenshot("default-state");

        // Taken while the window is still open; the saved place and the second start's width are
        // compared with it later.
        firstPlace = screen().getBounds(*window);
        // One pixel of slack covers the halving of odd sizes: on a screen 1000 wide, a window 301
        // wide at x 349 has its centre at 349 + 150 = 499, not 500.
        EXPECT_NEAR(firstPlace.getCentreX(), screenWidth / 2, 1) << "not centred without a place";
        EXPECT_NEAR(firstPlace.getCentreY(), screenHeight / 2, 1) << "not centred without a place";
        ASSERT_NO_FATAL_FAILURE(closeLikeAUser(*program, {productName}));
    }

    auto settings = readSettings();
    ASSERT_TRUE(settings->containsKey("audioSetup"));
    const auto setup = juce::parseXML(settings->getValue("audioSetup"));
    ASSERT_NE(setup, nullptr);
    EXPECT_EQ(setup->getStringAttribute("deviceType"), "JACK");
    // The fallback of -1 makes a missing key fail the comparison, as a centred window that fits
    // the screen has no negative place.
    EXPECT_EQ(settings->getIntValue("windowX", -1), firstPlace.getX());
    EXPECT_EQ(settings->getIntValue("windowY", -1), firstPlace.getY());
    auto state = decodeState(settings->getValue("filterState"));
    ASSERT_NE(state, nullptr) << "filterState is not a state: "
                              << settings->getValue("filterState");
    // Both pointers lead into the tree that state owns, so the edits made through them below are
    // part of what gets encoded for the second start.
    auto* time = findParameter(*state, "time_unsynced");
    auto* selector = findParameter(*state, "selector_top");
    ASSERT_NE(time, nullptr);
    ASSERT_NE(selector, nullptr);
    EXPECT_NEAR(time->getDoubleAttribute("user_value"), defaultTimeSeconds, 1.0e-6);

    // Another time and the repeating selector, at another place, for the second start.
    constexpr double changedTimeSeconds = 0.45;
    // The two numbers differ from each other, so swapped coordinates would show as a failure.
    constexpr int changedX = 41, changedY = 57;
    time->setAttribute("user_value", changedTimeSeconds);
    selector->setAttribute("user_value", 1.0); // "REP"
    juce::StringPairArray changed;
    // writeSettings() replaces the whole file, so the audio setup has to be carried over or the
    // second start would have no saved device.
    changed.set("audioSetup", settings->getValue("audioSetup"));
    changed.set("filterState", kp::BinaryXml::encode(*state).toBase64Encoding());
    changed.set("windowX", juce::String(changedX));
    changed.set("windowY", juce::String(changedY));
    // Drops the object opened on the old file before writeSettings() deletes and rewrites that
    // file.
    settings = nullptr;
    ASSERT_NO_FATAL_FAILURE(writeSettings(changed));

    {
        SCOPED_TRACE("second start");
        auto program = startProgram("second-start");
        const auto window = screen().waitForWindow(productName, windowTimeoutMs);
        ASSERT_TRUE(window.has_value());
        // Echoes at 0.45 s and 0.9 s show the changed time and the repeating selector; silence at
        // the default time shows that the old time is gone.
        ASSERT_NO_FATAL_FAILURE(expectEchoes({{changedTimeSeconds, true},
                                              {2.0 * changedTimeSeconds, true},
                                              {defaultTimeSeconds, false}}));

        // Checked once the window has long been up: a new window takes its place in steps.
        EXPECT_EQ(screen().getBounds(*window).getPosition(), juce::Point<int>(changedX, changedY));
        EXPECT_EQ(screen().getBounds(*window).getWidth(), firstPlace.getWidth());
        saveScreenshot("restored-state");
        ASSERT_NO_FATAL_FAILURE(closeLikeAUser(*program, {productName}));
    }

    // Opened anew, because a settings object holds what the file contained when it was loaded, and
    // the second start has saved since.
    settings = readSettings();
    EXPECT_EQ(juce::parseXML(settings->getValue("audioSetup"))->getStringAttribute("deviceType"),
              "JACK");
    EXPECT_EQ(settings->getIntValue("windowX", -1), changedX);
    EXPECT_EQ(settings->getIntValue("windowY", -1), changedY);
    // The assignment frees the first tree, which leaves time and selector dangling; the parameters
    // are therefore looked up again below.
    state = decodeState(settings->getValue("filterState"));
    ASSERT_NE(state, nullptr);
    ASSERT_NE(findParameter(*state, "time_unsynced"), nullptr);
    EXPECT_NEAR(findParameter(*state, "time_unsynced")->getDoubleAttribute("user_value"),
                changedTimeSeconds, 1.0e-6);
    EXPECT_EQ(findParameter(*state, "selector_top")->getDoubleAttribute("user_value"), 1.0);
}

TEST_F(StandaloneProgram, SecondInstanceDoesNotStartWhileTheFirstRuns)
{
    ASSERT_NO_FATAL_FAILURE(writeJackSettings());
    auto first = startProgram("first-instance");
    // The first instance must be up before the second starts, or it would be open which of the two
    // has to give way.
    ASSERT_TRUE(screen().waitForWindow(productName, windowTimeoutMs).has_value());

    auto second = startProgram("second-instance");
    ASSERT_TRUE(second->isStarted());
    // The second instance has to end by itself and with code 0: giving way is a normal end, not a
    // crash.
    ASSERT_TRUE(second->waitForExit(exitTimeoutMs)) << "a second instance keeps running";
    EXPECT_EQ(second->getExitCode(), 0);

    EXPECT_TRUE(first->isRunning());
    EXPECT_EQ(screen().findWindows(productName).size(), 1u);
    // JACK names a port "client:port". A port that begins with the product name but has more text
    // before the colon, such as a "-01" suffix, belongs to a second client; ports of other clients
    // do not match the first condition.
    for (const auto& port : rig->probe->listPorts())
        EXPECT_FALSE(port.startsWith(productName) && !port.startsWith(productName + ":"))
            << "a second client: " << port;

    // Listening again after the second instance has gone shows that its short life did not disturb
    // the first one's audio.
    ASSERT_NO_FATAL_FAILURE(
        expectEchoes({{defaultTimeSeconds, true}, {2.0 * defaultTimeSeconds, false}}));
    ASSERT_NO_FATAL_FAILURE(closeLikeAUser(*first, {productName}));
}

//==============================================================================
struct DamageCase
{
    // Becomes part of the test's name, the log's name and the screenshots' names, so it keeps to
    // letters, digits and underscores.
    std::string name;
    std::function<void(const juce::File& systemFolder)> damage;
};

// GoogleTest finds this function through the argument's namespace and prints the case by its name
// instead of as raw bytes.
void PrintTo(const DamageCase& damage, std::ostream* out)
{
    *out << damage.name;
}

class DamagedInstallation : public StandaloneProgram,
                            public ::testing::WithParamInterface<DamageCase>
{
};

TEST_P(DamagedInstallation, StartsThePlaceholderThatShowsTheFailureAndPlaysSilence)
{
    // The damage falls between the installation in SetUp() and the start; the next SetUp()
    // installs afresh, so the cases do not depend on their order.
    GetParam().damage(rig->systemFolder);
    ASSERT_NO_FATAL_FAILURE(writeJackSettings());

    auto program = startProgram("placeholder-" + GetParam().name);
    const auto window = screen().waitForWindow(productName, windowTimeoutMs);
    ASSERT_TRUE(window.has_value());
    ASSERT_TRUE(screen().waitForWindow(errorTitle, windowTimeoutMs).has_value())
        << "no message box titled " << errorTitle;
    saveScreenshot("placeholder-" + GetParam().name + "-message");

    // Measured while the message box is still open, so the ports have to exist before the user
    // answers it.
    const auto recording = record(0.5, JackProbeClient::Output::silence);
    ASSERT_TRUE(recording.has_value()) << "the placeholder's ports did not appear";
    for (const auto& channel : recording->channels)
        EXPECT_EQ(peak(channel, 0, channel.size()), 0.0f) << "the placeholder is not silent";

    // Once the message is dismissed the placeholder's own face shows: its dark grey to dark
    // red gradient, from the top edge to the bottom edge, beside the centred texts.
    // Without a window manager the uncovered window is not always repainted by itself (the
    // server's expose event can be missed while the message box ends), so one is sent.
    ASSERT_NO_FATAL_FAILURE(closeWindows(*program, {errorTitle}));
    screen().requestRepaint(*window);
    saveScreenshot("placeholder-" + GetParam().name);
    // The image covers the whole screen, so the window's bounds serve as offsets for the pixels
    // read below.
    const auto image = screen().takeScreenshot();
    const auto bounds = screen().getBounds(*window);
    EXPECT_EQ(bounds.getWidth(), 300);
    EXPECT_EQ(bounds.getHeight(), 200);
    expectColourNear(image.getPixelAt(bounds.getX() + 2, bounds.getY() + 1), 0xff202020);
    // getBottom() is one past the last row: a window at y 100 with height 200 gives 300, and its
    // last row is 299.
    expectColourNear(image.getPixelAt(bounds.getX() + 2, bounds.getBottom() - 1), 0xff8f2020);

    ASSERT_NO_FATAL_FAILURE(closeLikeAUser(*program, {productName}));
}

INSTANTIATE_TEST_SUITE_P(
    Damages, DamagedInstallation,
    ::testing::Values(DamageCase{"missing_system_folder", [](const juce::File& folder)
                                 { ASSERT_TRUE(folder.deleteRecursively()); }},
                      DamageCase{"wrong_installed_version",
                                 [](const juce::File& folder)
                                 {
                                     // The file stays in place and readable with only another
                                     // version in it, so this case differs from the one where the
                                     // whole folder is missing.
                                     ASSERT_TRUE(
                                         folder.getChildFile("installation-info.xml")
                                             .replaceWithText(
                                                 R"(<installation installedVersion="1.0.9"/>)"));
                                 }}),
    [](const auto& info) { return info.param.name; });
} // namespace

// The echo's panel as a user meets it: looked at on the screen, played with the mouse (synthetic
// X events through xdotool), heard through JACK, and found as it was left after a restart.
#include "PanelGeometry.h"
#include "ProgramTest.h"
#include "SavedState.h"

#include <signal.h>
#include <unistd.h>

using namespace zeltest;
using panellayout::Section;

namespace
{
constexpr int paintTimeoutMs = 60000; // bounds of the polls, generous for a loaded machine
constexpr int pollIntervalMs = 20;
constexpr int pixelTolerance = 24; // per channel: what counts as a changed pixel
constexpr int knobDragPixels = 40; // upwards: a longer time
constexpr int dragStepPixels = 4;

// The recordings are long enough for an echo this late.
constexpr double longestTimeHeardSeconds = 0.9;

bool pixelsDiffer(juce::Colour a, juce::Colour b)
{
    return std::abs(a.getRed() - b.getRed()) > pixelTolerance ||
           std::abs(a.getGreen() - b.getGreen()) > pixelTolerance ||
           std::abs(a.getBlue() - b.getBlue()) > pixelTolerance;
}

/** The smallest rectangle holding every pixel of area that differs between the two images. */
juce::Rectangle<int> changedArea(const juce::Image& before, const juce::Image& after,
                                 const juce::Rectangle<int>& area)
{
    juce::Rectangle<int> changed;
    const juce::Image::BitmapData a(before, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b(after, juce::Image::BitmapData::readOnly);

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (pixelsDiffer(a.getPixelColour(x, y), b.getPixelColour(x, y)))
                changed = changed.isEmpty() ? juce::Rectangle<int>(x, y, 1, 1)
                                            : changed.getUnion({x, y, 1, 1});

    return changed;
}

std::string describe(const juce::Rectangle<int>& r)
{
    return r.toString().toStdString();
}

//==============================================================================
class EchoPanel : public ProgramTest
{
protected:
    /** Runs xdotool on the test's display with these commands (one chain). */
    void pointer(const juce::StringArray& commands)
    {
        juce::StringArray arguments{"/usr/bin/env", "DISPLAY=" + rig->display->getName(),
                                    AccountProcess::findProgram("xdotool").getFullPathName()};
        arguments.addArray(commands);
        juce::ChildProcess xdotool;
        ASSERT_TRUE(xdotool.start(arguments)) << "cannot run xdotool";
        const auto output = xdotool.readAllProcessOutput();
        ASSERT_TRUE(xdotool.waitForProcessToFinish(paintTimeoutMs));
        ASSERT_EQ(xdotool.getExitCode(), 0u) << output;
    }

    void click(juce::Point<int> at)
    {
        pointer({"mousemove", juce::String(at.x), juce::String(at.y), "click", "1"});
    }

    /** Presses at the point, moves up by pixels in small steps, as a hand does, and lets go. */
    void dragUp(juce::Point<int> from, int pixels)
    {
        juce::StringArray commands{"mousemove", juce::String(from.x), juce::String(from.y),
                                   "mousedown", "1"};
        for (int moved = 0; moved < pixels; moved += dragStepPixels)
            commands.addArray({"mousemove_relative", "--", "0", juce::String(-dragStepPixels)});
        commands.addArray({"mouseup", "1"});
        pointer(commands);
    }

    /** Polls the screen until area differs from the same area of baseline; the last
        screenshot taken. */
    juce::Image waitForChange(const juce::Image& baseline, const juce::Rectangle<int>& area)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)paintTimeoutMs;
        auto image = screen().takeScreenshot();
        while (changedArea(baseline, image, area).isEmpty() &&
               juce::Time::getMillisecondCounter() < end)
        {
            juce::Thread::sleep(pollIntervalMs);
            image = screen().takeScreenshot();
        }
        return image;
    }

    /** Polls until the window has this size; its bounds then. */
    juce::Rectangle<int> waitForSize(DisplayInspector::WindowId window, juce::Point<int> size)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)paintTimeoutMs;
        auto bounds = screen().getBounds(window);
        while (bounds.getWidth() != size.x || bounds.getHeight() != size.y)
        {
            if (juce::Time::getMillisecondCounter() > end)
                break;
            juce::Thread::sleep(pollIntervalMs);
            bounds = screen().getBounds(window);
        }
        return bounds;
    }

    /** Polls until every section of the panel shows its faceplate (no pixel of the window's
        black ground left at the sections' left edges); the screenshot then. */
    juce::Image waitForPanel(const PanelGeometry& geometry)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)paintTimeoutMs;
        for (;;)
        {
            auto image = screen().takeScreenshot();
            bool painted = true;
            for (const auto section : {Section::mono, Section::master})
            {
                const auto probe = geometry.getSectionBounds(section).getCentre().withX(
                    geometry.window.getX() + 20);
                painted = painted && image.getPixelAt(probe.x, probe.y).getBrightness() > 0.05f;
            }
            if (painted || juce::Time::getMillisecondCounter() > end)
                return image;
            juce::Thread::sleep(pollIntervalMs);
        }
    }

    /** Runs a JACK tool as the account; it ends with the object. */
    std::unique_ptr<AccountProcess> startJackTool(const juce::StringArray& arguments)
    {
        AccountProcess::Launch launch;
        launch.arguments = arguments;
        launch.environment = rig->environment();
        launch.logFile = rig->outputFolder.getChildFile("jack-tools.log");
        return std::make_unique<AccountProcess>(*rig->account, launch);
    }

    /** Plays a metronome's tone into both inputs of the program and waits for the meter to
        leave the place it rested at. */
    void expectMeterMovesWhileATonePlays(const juce::Rectangle<int>& meter)
    {
        const auto resting = screen().takeScreenshot();
        const auto client = "zel-e2e-tone-" + juce::String((int)getpid());
        auto tone = startJackTool({"jack_metro", "--name", client, "--bpm", "300", "--frequency",
                                   "440", "--amplitude", "0.5", "--duration", "150"});
        ASSERT_TRUE(tone->isStarted());

        juce::String tonePort;
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)paintTimeoutMs;
        while (tonePort.isEmpty() && tone->isRunning() && juce::Time::getMillisecondCounter() < end)
        {
            for (const auto& port : rig->probe->listPorts())
                if (port.startsWith(client + ":"))
                    tonePort = port;
            juce::Thread::sleep(pollIntervalMs);
        }
        ASSERT_TRUE(tonePort.isNotEmpty()) << "the tone's port did not appear (jack-tools.log)";

        for (const char* input : {":in_1", ":in_2"})
        {
            auto connect = startJackTool({"jack_connect", tonePort, productName + input});
            ASSERT_TRUE(connect->waitForExit(paintTimeoutMs));
            ASSERT_EQ(connect->getExitCode(), 0) << "jack_connect " << tonePort << input;
        }

        const auto moved = waitForChange(resting, meter);
        EXPECT_FALSE(changedArea(resting, moved, meter).isEmpty())
            << "the meter did not move while the tone played";
        savePng(moved.getClippedImage(meter), "meter-moved");
        tone->stop(SIGINT, exitTimeoutMs);
    }

    void savePng(const juce::Image& image, const juce::String& name)
    {
        const auto file = rig->outputFolder.getChildFile(name + ".png");
        file.deleteFile();
        juce::FileOutputStream stream(file);
        juce::PNGImageFormat png;
        EXPECT_TRUE(stream.openedOk() && png.writeImageToStream(image, stream))
            << file.getFullPathName();
    }

    /** Expects the pixels that changed inside the section lie within allowed, and some do. */
    static void expectChangeWithin(const juce::Image& before, const juce::Image& after,
                                   const juce::Rectangle<int>& section,
                                   const juce::Rectangle<int>& allowed,
                                   const juce::Rectangle<int>& ignored, const char* what)
    {
        auto changed = changedArea(before, after, allowed);
        EXPECT_FALSE(changed.isEmpty()) << what << " did not change on the screen";

        // Elsewhere in the section only what moves by itself (the meter) may change.
        for (const auto& part :
             {section.withBottom(allowed.getY()), section.withTop(allowed.getBottom()),
              section.withTop(allowed.getY())
                  .withBottom(allowed.getBottom())
                  .withRight(allowed.getX()),
              section.withTop(allowed.getY())
                  .withBottom(allowed.getBottom())
                  .withLeft(allowed.getRight())})
        {
            const auto outside = changedArea(before, after, part);
            EXPECT_TRUE(outside.isEmpty() || ignored.contains(outside))
                << what << ": pixels changed at " << describe(outside) << ", outside "
                << describe(allowed);
        }
    }
};

TEST_F(EchoPanel, ShowsThePanelAndItsControlsChangeTheEchoAndComeBackAfterARestart)
{
    ASSERT_NO_FATAL_FAILURE(writeJackSettings());

    double changedTime = 0.0;
    PanelGeometry geometry;
    std::optional<JackProbeClient::Recording> changedEchoes;
    {
        SCOPED_TRACE("first start");
        auto program = startProgram("panel-first-start");
        ASSERT_TRUE(program->isStarted());
        const auto window = screen().waitForWindow(productName, windowTimeoutMs);
        ASSERT_TRUE(window.has_value()) << "no window titled " << productName;

        // The whole panel, the stereo section hidden (it is off by default).
        geometry.window = waitForSize(*window, geometry.getExpectedSize());
        ASSERT_EQ(geometry.window.getWidth(), geometry.getExpectedSize().x);
        ASSERT_EQ(geometry.window.getHeight(), geometry.getExpectedSize().y);
        auto before = waitForPanel(geometry);
        savePng(before.getClippedImage(geometry.window), "panel");

        // The time knob, turned up by a drag: only the knob (and its value label above it)
        // changes on the mono panel.
        const auto mono = geometry.getSectionBounds(Section::mono);
        const auto meter = geometry.find(Section::mono, "meter", panellayout::WidgetKind::meter);
        const auto timeKnob = geometry.findKnob(Section::mono, "time_unsynced");
        const auto knobAndLabel = timeKnob.getUnion(
            timeKnob.withY(timeKnob.getCentreY() + panellayout::valueLabelOffset - 10)
                .withHeight(20));
        ASSERT_NO_FATAL_FAILURE(dragUp(timeKnob.getCentre(), knobDragPixels));
        auto after = waitForChange(before, timeKnob);
        expectChangeWithin(before, after, mono, knobAndLabel, meter, "the time knob");

        // The first play head switched on: only its switch (and the record switch it may be
        // linked to) changes.
        before = after;
        const auto play1 = geometry.findSwitch(Section::mono, "play1top");
        const auto head1 = play1.getUnion(geometry.findSwitch(Section::mono, "rec1top"));
        ASSERT_NO_FATAL_FAILURE(click(play1.getCentre()));
        after = waitForChange(before, play1);
        expectChangeWithin(before, after, mono, head1.getUnion(knobAndLabel), meter,
                           "the first play head's switch");
        savePng(after.getClippedImage(geometry.window), "panel-changed");

        // A tone played into the inputs: the mono section's meter moves.
        ASSERT_NO_FATAL_FAILURE(expectMeterMovesWhileATonePlays(meter));

        changedEchoes = record(recordSecondsFor({{longestTimeHeardSeconds, true}}));
        ASSERT_TRUE(changedEchoes.has_value()) << "no measurement (see probe.log)";

        // The stereo section switched on: the window grows by it, and the master panel moves
        // down below it.
        const auto stereoSwitch = geometry.findSwitch(Section::master, "stereo_show");
        ASSERT_NO_FATAL_FAILURE(click(stereoSwitch.getCentre()));
        geometry.stereoShown = true;
        const auto grown = waitForSize(*window, geometry.getExpectedSize());
        EXPECT_EQ(grown.getHeight(), geometry.getExpectedSize().y) << "the window did not grow";
        geometry.window = grown;
        savePng(waitForPanel(geometry).getClippedImage(grown), "panel-stereo");

        ASSERT_NO_FATAL_FAILURE(closeLikeAUser(*program, {productName}));
    }

    // The settings as they were left, and the echoes the recording heard where they say.
    {
        auto settings = readSettings();
        auto state = savedstate::decodeState(settings->getValue("filterState"));
        ASSERT_NE(state, nullptr);
        for (const char* id : {"time_unsynced", "play1top", "play4top", "stereo_show"})
            ASSERT_NE(savedstate::findParameter(*state, id), nullptr) << id;
        changedTime =
            savedstate::findParameter(*state, "time_unsynced")->getDoubleAttribute("user_value");
        EXPECT_GT(changedTime, defaultTimeSeconds + 0.05) << "the drag did not lengthen the time";
        EXPECT_EQ(savedstate::findParameter(*state, "play1top")->getDoubleAttribute("user_value"),
                  1.0);
        EXPECT_EQ(
            savedstate::findParameter(*state, "stereo_show")->getDoubleAttribute("user_value"),
            1.0);
    }
    ASSERT_LT(changedTime, longestTimeHeardSeconds) << "the recording was too short for this time";
    {
        SCOPED_TRACE("the first start's recording");
        expectArrivals(*changedEchoes, {{firstHeadFraction * changedTime, true},
                                        {changedTime, true},
                                        {defaultTimeSeconds, false}});
    }

    {
        SCOPED_TRACE("second start");
        auto program = startProgram("panel-second-start");
        const auto window = screen().waitForWindow(productName, windowTimeoutMs);
        ASSERT_TRUE(window.has_value());
        const auto bounds = waitForSize(*window, geometry.getExpectedSize());
        EXPECT_EQ(bounds.getHeight(), geometry.getExpectedSize().y)
            << "the stereo section is not shown again";
        geometry.window = bounds;
        const auto image = waitForPanel(geometry);
        savePng(image.getClippedImage(bounds), "panel-restored");

        // out_1 comes from the mono section as it was left; out_2 now from the stereo
        // section, whose heads were not touched: its fourth head only, at the same time.
        const auto recording = record(recordSecondsFor({{longestTimeHeardSeconds, true}}));
        ASSERT_TRUE(recording.has_value()) << "no measurement (see probe.log)";
        expectArrivals(*recording,
                       {{firstHeadFraction * changedTime, true},
                        {changedTime, true},
                        {defaultTimeSeconds, false}},
                       {0});
        expectArrivals(*recording,
                       {{firstHeadFraction * changedTime, false},
                        {changedTime, true},
                        {defaultTimeSeconds, false}},
                       {1});
        ASSERT_NO_FATAL_FAILURE(closeLikeAUser(*program, {productName}));
    }
}
} // namespace

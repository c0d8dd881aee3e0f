// The real program as a user runs it: installed, started under a virtual display with JACK's
// dummy driver, as an account whose home folder is fresh, fed a test signal through JACK,
// closed through its window.
#include "DisplayInspector.h"
#include "InstanceLockFile.h"
#include "JackDummyServer.h"
#include "JackProbeClient.h"
#include "SavedFolder.h"
#include "VirtualDisplay.h"

#include "framework/presets/BinaryXml.h"
#include "support/AccountProcess.h"
#include "support/TemporaryAccount.h"
#include "support/TemporaryFolder.h"

#include "generated/E2eBuild.h"
#include "generated/InstallationSettings.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

using namespace zeltest;

namespace
{
const juce::String productName = "Zel MIRVANE";      // window title and JACK client name
const juce::String errorTitle = "Zel MIRVANE Error"; // the placeholder's message box
const juce::String settingsFileName = "standalone.xml";
const juce::String jackDeviceSetup =
    R"(<DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system" audioDeviceInChans="11" audioDeviceOutChans="11"/>)";

constexpr int screenWidth = 1280, screenHeight = 800;
constexpr int windowTimeoutMs = 60000;
constexpr int exitTimeoutMs = 60000; // bounds, not waits: generous for a loaded machine
constexpr int closeAttemptMs = 5000;
constexpr int installTimeoutMs = 60000;

// The test signal and how it is measured.
constexpr float impulseAmplitude = 0.5f;
constexpr double settleSeconds = 0.5;
constexpr int maxMeasurements = 5; // a measurement an xrun spoiled is repeated
constexpr double dryGain = 0.5;    // "mix" 5 of 10
constexpr int cubicReaderDelaySamples = 3;
constexpr double searchWindowSeconds = 0.03;
constexpr double quietMarginSeconds = 0.05;
// Wow (4 of 10 by default) moves arrivals by up to about 0.3 % of the time; each pass through
// the tape adds the filters' delay.
constexpr double arrivalToleranceSeconds = 0.001;
constexpr double arrivalToleranceFraction = 0.005;
constexpr float minimumEchoToFloorRatio = 10.0f;
constexpr float maximumAbsentToEchoRatio = 0.1f;

// The default state: one play head (the fourth, a whole time) on the "ECHO" selector, which
// gives a single repeat.
constexpr double defaultTimeSeconds = 0.301;

/** Where an echo is expected after the dry impulse, or where none may be. */
struct Arrival
{
    double seconds;
    bool present;
};

size_t samplesFor(double seconds, double sampleRate)
{
    return (size_t)std::lround(seconds * sampleRate);
}

size_t peakIndex(const std::vector<float>& x, size_t begin, size_t end)
{
    end = std::min(end, x.size());
    auto best = begin;
    for (auto i = begin; i < end; ++i)
        if (std::abs(x[i]) > std::abs(x[best]))
            best = i;
    return best;
}

float peak(const std::vector<float>& x, size_t begin, size_t end)
{
    return begin < std::min(end, x.size()) ? std::abs(x[peakIndex(x, begin, end)]) : 0.0f;
}

/** The steps from one sample to the next. An echo of the impulse is a click and the default
    hum a low tone: in the steps the hum lies far below the echoes. */
std::vector<float> stepsOf(const std::vector<float>& x)
{
    std::vector<float> steps(x.size(), 0.0f);
    for (size_t i = 1; i < x.size(); ++i)
        steps[i] = x[i] - x[i - 1];
    return steps;
}

/** Each xrun can move the program's output against the probe's clock by one JACK period: the
    whole number of periods, up to the recording's xruns, nearest to found - expected. */
double xrunShift(const JackProbeClient::Recording& recording, size_t found, size_t expected)
{
    const auto period = (double)recording.bufferSize;
    const auto periods = period > 0.0 ? std::round(((double)found - (double)expected) / period) : 0.0;
    return juce::jlimit(-(double)recording.xruns, (double)recording.xruns, periods) * period;
}

/** Checks both channels: the dry impulse at half its level, each present echo on time (give or
    take the periods an xrun moved) and well above the noise before it, and nothing where no
    echo may be. */
void expectArrivals(const JackProbeClient::Recording& recording,
                    const std::vector<Arrival>& arrivals)
{
    const auto rate = recording.sampleRate;
    const auto window = samplesFor(searchWindowSeconds, rate);
    double firstEcho = 1.0e9;
    for (const auto& arrival : arrivals)
        if (arrival.present)
            firstEcho = std::min(firstEcho, arrival.seconds);

    for (int c = 0; c < 2; ++c)
    {
        SCOPED_TRACE("output " + std::to_string(c + 1));
        const auto& y = recording.channels[c];
        const auto begin = recording.impulseFrame;
        const auto dry = peakIndex(y, begin, begin + 4 * (size_t)recording.bufferSize);
        ASSERT_NEAR(std::abs(y[dry]), dryGain * impulseAmplitude, 0.1 * dryGain * impulseAmplitude)
            << "the dry impulse did not come through";
        const auto steps = stepsOf(y);

        const auto floor = peak(steps, dry + samplesFor(quietMarginSeconds, rate),
                                dry + samplesFor(firstEcho - quietMarginSeconds, rate));
        float weakestEcho = 1.0e9f;

        for (const auto& arrival : arrivals)
        {
            if (!arrival.present)
                continue;

            const auto expected = dry + samplesFor(arrival.seconds, rate) + cubicReaderDelaySamples;
            const auto found = peakIndex(steps, expected - window, expected + window);
            const auto tolerance = (double)samplesFor(
                arrivalToleranceSeconds + arrivalToleranceFraction * arrival.seconds, rate);
            EXPECT_NEAR((double)found, (double)expected + xrunShift(recording, found, expected),
                        tolerance)
                << "echo at " << arrival.seconds << " s";
            weakestEcho = std::min(weakestEcho, std::abs(steps[found]));
        }

        EXPECT_GT(weakestEcho, minimumEchoToFloorRatio * floor) << "noise floor " << floor;

        for (const auto& arrival : arrivals)
        {
            if (arrival.present)
                continue;

            const auto expected = dry + samplesFor(arrival.seconds, rate) + cubicReaderDelaySamples;
            EXPECT_LT(peak(steps, expected - window, expected + window),
                      maximumAbsentToEchoRatio * weakestEcho)
                << "an echo at " << arrival.seconds << " s";
        }
    }
}

void expectColourNear(juce::Colour actual, juce::uint32 expectedArgb)
{
    constexpr int tolerance = 8;
    const juce::Colour expected(expectedArgb);
    EXPECT_NEAR(actual.getRed(), expected.getRed(), tolerance) << actual.toDisplayString(false);
    EXPECT_NEAR(actual.getGreen(), expected.getGreen(), tolerance) << actual.toDisplayString(false);
    EXPECT_NEAR(actual.getBlue(), expected.getBlue(), tolerance) << actual.toDisplayString(false);
}

double recordSecondsFor(const std::vector<Arrival>& arrivals)
{
    double last = 0.0;
    for (const auto& arrival : arrivals)
        last = std::max(last, arrival.seconds);
    return last + 2.0 * searchWindowSeconds + 0.1;
}

//==============================================================================
/** The parameter element of a state with the given id, anywhere in it. */
juce::XmlElement* findParameter(juce::XmlElement& xml, const juce::String& id)
{
    if (xml.getStringAttribute("name") == id && xml.hasAttribute("user_value"))
        return &xml;

    for (auto* child : xml.getChildIterator())
        if (auto* found = findParameter(*child, id))
            return found;

    return nullptr;
}

std::unique_ptr<juce::XmlElement> decodeState(const juce::String& base64)
{
    juce::MemoryBlock block;
    if (!block.fromBase64Encoding(base64) || block.isEmpty())
        return nullptr;
    return kp::BinaryXml::decode(block);
}

std::unique_ptr<juce::PropertiesFile> openSettings(const juce::File& file)
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = -1;
    return std::make_unique<juce::PropertiesFile>(file, options);
}

//==============================================================================
/** What every test shares: the account, the display and the JACK server. Tests skip when the
    machine cannot give them (not root, the program not built, a system folder that is not the
    build's own) and fail when it should but does not. */
struct Rig
{
    Rig()
    {
        const juce::File builtProgram(juce::String::fromUTF8(generated::e2eBuild::program));
        systemFolder = juce::File(juce::String::fromUTF8(generated::installation::systemFolder));
        const juce::File buildFolder(generated::e2eBuild::buildFolder);

        if (juce::String(generated::e2eBuild::program).isEmpty())
            skipReason = "the program is not part of the build";
        else if (!TemporaryAccount::canCreate())
            skipReason = "needs root, to run the program as a temporary account";
        else if (!systemFolder.isAChildOf(buildFolder) && !generated::e2eBuild::ownsSystemFolder)
            skipReason = "the system folder " + systemFolder.getFullPathName() +
                         " belongs to no test; configure with -DZEL_SYSTEM_FOLDER=<build>/system "
                         "or with -DZEL_SYSTEM_FOLDER_FOR_TESTS=ON (as ./test does) to let the "
                         "test install there";
        else if (AccountProcess::findProgram("Xvfb") == juce::File() ||
                 AccountProcess::findProgram("jackd") == juce::File())
            skipReason = "Xvfb and jackd are needed";

        if (skipReason.isNotEmpty())
            return;

        account = std::make_unique<TemporaryAccount>("zele2e");
        if (!account->isValid())
        {
            problem = "the temporary account could not be made";
            return;
        }

        // The account runs what it may reach wherever the checkout lies.
        program = stageForAccount(builtProgram);
        jackProbe = stageForAccount(juce::File(generated::e2eBuild::jackProbe));
        if (program == juce::File() || jackProbe == juce::File())
        {
            problem = "cannot copy the programs to " + stage.getFolder().getFullPathName();
            return;
        }

        savedSystemFolder = std::make_unique<SavedFolder>(systemFolder);
        if (!savedSystemFolder->isSaved())
        {
            problem = "cannot set the system folder " + systemFolder.getFullPathName() + " aside";
            return;
        }

        lockFile = std::make_unique<InstanceLockFile>(productName, *account);
        if (lockFile->isHeldElsewhere())
        {
            skipReason = productName + " already runs on this machine";
            return;
        }
        if (!lockFile->isReady())
        {
            problem = "cannot prepare " + lockFile->getFile().getFullPathName();
            return;
        }

        outputFolder = juce::File(juce::String::fromUTF8(generated::e2eBuild::outputFolder));
        outputFolder.createDirectory();
        workFolder = account->getHomeFolder().getChildFile("e2e");
        workFolder.createDirectory();
        account->giveOwnership(workFolder);

        display = std::make_unique<VirtualDisplay>(*account, outputFolder.getChildFile("Xvfb.log"),
                                                   screenWidth, screenHeight);
        if (!display->isRunning())
        {
            problem = "Xvfb did not start";
            return;
        }

        inspector = std::make_unique<DisplayInspector>(display->getName());
        serverName = "zel-e2e-" + juce::String((int)getpid());
        probe = std::make_unique<JackProbeClient>(*account, environment(), jackProbe, workFolder,
                                                  outputFolder.getChildFile("probe.log"));
        jack = std::make_unique<JackDummyServer>(*account, environment(),
                                                 outputFolder.getChildFile("jackd.log"), *probe);

        if (!inspector->isConnected())
            problem = "cannot connect to display " + display->getName();
        else if (!jack->isReady())
            problem = "jackd did not start (see jackd.log)";
    }

    /** The program's whole environment: the account's, the display, the JACK server, and the
        sanitizers' options of the test run. */
    juce::StringArray environment() const
    {
        const auto home = account->getHomeFolder().getFullPathName();
        juce::StringArray result{"HOME=" + home,
                                 "USER=" + account->getName(),
                                 "LOGNAME=" + account->getName(),
                                 "PATH=/usr/local/bin:/usr/bin:/bin",
                                 "LANG=C.UTF-8",
                                 "JACK_DEFAULT_SERVER=" + serverName,
                                 "JACK_NO_START_SERVER=1"};
        if (display != nullptr)
            result.add("DISPLAY=" + display->getName());

        for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"})
            if (const auto value = juce::SystemStats::getEnvironmentVariable(name, {});
                value.isNotEmpty())
                result.add(juce::String(name) + "=" + value);

        return result;
    }

    juce::File getUserFolder() const
    {
        return account->getHomeFolder()
            .getChildFile(".config")
            .getChildFile("Calvenor")
            .getChildFile(productName);
    }

    /** A copy of file in the staging folder, readable and runnable by everyone; none when it
        cannot be made. */
    juce::File stageForAccount(const juce::File& file) const
    {
        const auto copy = stage.getChildFile(file.getFileName());
        constexpr mode_t everyone = 0755;
        return chmod(stage.getFolder().getFullPathName().toRawUTF8(), everyone) == 0 &&
                       file.copyFileTo(copy) &&
                       chmod(copy.getFullPathName().toRawUTF8(), everyone) == 0
                   ? copy
                   : juce::File();
    }

    juce::File program, jackProbe, systemFolder, outputFolder, workFolder;
    juce::String skipReason, problem, serverName;
    TemporaryFolder stage;
    std::unique_ptr<SavedFolder> savedSystemFolder;
    std::unique_ptr<TemporaryAccount> account;
    std::unique_ptr<InstanceLockFile> lockFile;
    std::unique_ptr<VirtualDisplay> display;
    std::unique_ptr<DisplayInspector> inspector;
    std::unique_ptr<JackProbeClient> probe;
    std::unique_ptr<JackDummyServer> jack;
};

//==============================================================================
class StandaloneProgram : public ::testing::Test
{
public:
    static void SetUpTestSuite() { rig = std::make_unique<Rig>(); }
    static void TearDownTestSuite() { rig = nullptr; }

protected:
    void SetUp() override
    {
        if (rig->skipReason.isNotEmpty())
            GTEST_SKIP() << rig->skipReason;
        ASSERT_TRUE(rig->problem.isEmpty()) << rig->problem;
        if (rig->lockFile->isHeldNow())
            GTEST_SKIP() << productName << " runs on this machine (another test run?)";

        ASSERT_NO_FATAL_FAILURE(install());
        rig->account->getHomeFolder().getChildFile(".config").deleteRecursively();
    }

    /** A clean system folder with what `cmake --install` puts there. */
    void install()
    {
        rig->systemFolder.deleteRecursively();
        TemporaryFolder prefix;
        juce::ChildProcess installer;
        ASSERT_TRUE(installer.start({generated::e2eBuild::cmake, "--install",
                                     generated::e2eBuild::buildFolder, "--prefix",
                                     prefix.getFolder().getFullPathName()}));
        const auto output = installer.readAllProcessOutput();
        ASSERT_TRUE(installer.waitForProcessToFinish(installTimeoutMs));
        ASSERT_EQ(installer.getExitCode(), 0u) << output;
        ASSERT_TRUE(rig->systemFolder.getChildFile("installation-info.xml").existsAsFile())
            << output;
    }

    /** Writes the settings file the program reads at start-up, with these keys only. */
    void writeSettings(const juce::StringPairArray& values)
    {
        const auto folder = rig->getUserFolder();
        ASSERT_TRUE(folder.createDirectory());
        const auto file = folder.getChildFile(settingsFileName);
        file.deleteFile();

        {
            auto settings = openSettings(file);
            for (const auto& key : values.getAllKeys())
                settings->setValue(key, values[key]);
            ASSERT_TRUE(settings->save());
        }

        ASSERT_TRUE(
            rig->account->giveOwnership(rig->account->getHomeFolder().getChildFile(".config")));
    }

    void writeJackSettings()
    {
        juce::StringPairArray values;
        values.set("audioSetup", jackDeviceSetup);
        writeSettings(values);
    }

    std::unique_ptr<juce::PropertiesFile> readSettings() const
    {
        return openSettings(rig->getUserFolder().getChildFile(settingsFileName));
    }

    std::unique_ptr<AccountProcess> startProgram(const juce::String& logName)
    {
        AccountProcess::Launch launch;
        launch.arguments = {rig->program.getFullPathName()};
        launch.environment = rig->environment();
        launch.logFile = rig->outputFolder.getChildFile(logName + ".log");
        launch.logFile.deleteFile();
        return std::make_unique<AccountProcess>(*rig->account, launch);
    }

    DisplayInspector& screen() { return *rig->inspector; }

    /** The program's output for one impulse, played once its audio flows; measured again
        after an xrun, or when a loaded machine kept the audio from flowing in time. */
    std::optional<JackProbeClient::Recording>
    record(double recordSeconds, JackProbeClient::Output output = JackProbeClient::Output::signal)
    {
        std::optional<JackProbeClient::Recording> recording;

        for (int attempt = 0; attempt < maxMeasurements; ++attempt)
        {
            recording = rig->probe->measure(productName, output, settleSeconds, recordSeconds,
                                            impulseAmplitude);
            if (recording && recording->xruns == 0)
                break;
            std::cout << (recording ? "xrun during the measurement" : "no measurement")
                      << "; measuring again\n";
        }

        return recording;
    }

    void expectEchoes(const std::vector<Arrival>& arrivals)
    {
        const auto recording = record(recordSecondsFor(arrivals));
        ASSERT_TRUE(recording.has_value())
            << "the program's ports did not appear or gave no audio (see probe.log)";
        EXPECT_EQ(recording->sampleRate, JackDummyServer::sampleRateHz);
        expectArrivals(*recording, arrivals);
    }

    void saveScreenshot(const juce::String& name)
    {
        juce::Thread::sleep(300); // let the window paint
        const auto file = rig->outputFolder.getChildFile(name + ".png");
        EXPECT_TRUE(screen().saveScreenshot(file)) << file.getFullPathName();
    }

    /** Closes the windows with these titles in turn as a user does, each time waiting until
        the window has gone (or the program has ended). */
    void closeWindows(AccountProcess& program, const juce::StringArray& titles)
    {
        for (const auto& title : titles)
        {
            for (const auto window : screen().findWindows(title))
                screen().requestClose(window);

            const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)closeAttemptMs;
            while (!screen().findWindows(title).empty() && program.isRunning() &&
                   juce::Time::getMillisecondCounter() < end)
                juce::Thread::sleep(50);

            ASSERT_TRUE(screen().findWindows(title).empty() || !program.isRunning())
                << "the window " << title << " did not close";
        }
    }

    /** Closes the windows as closeWindows() does and expects the program to end by itself
        with code 0; one that does not is interrupted. */
    void closeLikeAUser(AccountProcess& program, const juce::StringArray& titles)
    {
        closeWindows(program, titles);

        const auto ended = program.waitForExit(exitTimeoutMs);
        if (!ended)
            program.stop(SIGINT, exitTimeoutMs);

        ASSERT_TRUE(ended) << "the program did not end when its window was closed";
        EXPECT_EQ(program.getExitCode(), 0);
    }

    static std::unique_ptr<Rig> rig;
};

std::unique_ptr<Rig> StandaloneProgram::rig;

//==============================================================================
TEST_F(StandaloneProgram, EchoesAtTheDefaultTimesAndASecondStartRestoresWhatItSaved)
{
    ASSERT_NO_FATAL_FAILURE(writeJackSettings());

    juce::Rectangle<int> firstPlace;
    {
        SCOPED_TRACE("first start");
        auto program = startProgram("first-start");
        ASSERT_TRUE(program->isStarted());
        const auto window = screen().waitForWindow(productName, windowTimeoutMs);
        ASSERT_TRUE(window.has_value()) << "no window titled " << productName;

        ASSERT_NO_FATAL_FAILURE(
            expectEchoes({{defaultTimeSeconds, true}, {2.0 * defaultTimeSeconds, false}}));
        saveScreenshot("default-state");

        firstPlace = screen().getBounds(*window);
        EXPECT_NEAR(firstPlace.getCentreX(), screenWidth / 2, 1) << "not centred without a place";
        EXPECT_NEAR(firstPlace.getCentreY(), screenHeight / 2, 1) << "not centred without a place";
        ASSERT_NO_FATAL_FAILURE(closeLikeAUser(*program, {productName}));
    }

    auto settings = readSettings();
    ASSERT_TRUE(settings->containsKey("audioSetup"));
    const auto setup = juce::parseXML(settings->getValue("audioSetup"));
    ASSERT_NE(setup, nullptr);
    EXPECT_EQ(setup->getStringAttribute("deviceType"), "JACK");
    EXPECT_EQ(settings->getIntValue("windowX", -1), firstPlace.getX());
    EXPECT_EQ(settings->getIntValue("windowY", -1), firstPlace.getY());
    auto state = decodeState(settings->getValue("filterState"));
    ASSERT_NE(state, nullptr) << "filterState is not a state: "
                              << settings->getValue("filterState");
    auto* time = findParameter(*state, "time_unsynced");
    auto* selector = findParameter(*state, "selector_top");
    ASSERT_NE(time, nullptr);
    ASSERT_NE(selector, nullptr);
    EXPECT_NEAR(time->getDoubleAttribute("user_value"), defaultTimeSeconds, 1.0e-6);

    // Another time and the repeating selector, at another place, for the second start.
    constexpr double changedTimeSeconds = 0.45;
    constexpr int changedX = 41, changedY = 57;
    time->setAttribute("user_value", changedTimeSeconds);
    selector->setAttribute("user_value", 1.0); // "REP"
    juce::StringPairArray changed;
    changed.set("audioSetup", settings->getValue("audioSetup"));
    changed.set("filterState", kp::BinaryXml::encode(*state).toBase64Encoding());
    changed.set("windowX", juce::String(changedX));
    changed.set("windowY", juce::String(changedY));
    settings = nullptr;
    ASSERT_NO_FATAL_FAILURE(writeSettings(changed));

    {
        SCOPED_TRACE("second start");
        auto program = startProgram("second-start");
        const auto window = screen().waitForWindow(productName, windowTimeoutMs);
        ASSERT_TRUE(window.has_value());
        ASSERT_NO_FATAL_FAILURE(expectEchoes({{changedTimeSeconds, true},
                                              {2.0 * changedTimeSeconds, true},
                                              {defaultTimeSeconds, false}}));

        // Checked once the window has long been up: a new window takes its place in steps.
        EXPECT_EQ(screen().getBounds(*window).getPosition(), juce::Point<int>(changedX, changedY));
        EXPECT_EQ(screen().getBounds(*window).getWidth(), firstPlace.getWidth());
        saveScreenshot("restored-state");
        ASSERT_NO_FATAL_FAILURE(closeLikeAUser(*program, {productName}));
    }

    settings = readSettings();
    EXPECT_EQ(juce::parseXML(settings->getValue("audioSetup"))->getStringAttribute("deviceType"),
              "JACK");
    EXPECT_EQ(settings->getIntValue("windowX", -1), changedX);
    EXPECT_EQ(settings->getIntValue("windowY", -1), changedY);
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
    ASSERT_TRUE(screen().waitForWindow(productName, windowTimeoutMs).has_value());

    auto second = startProgram("second-instance");
    ASSERT_TRUE(second->isStarted());
    ASSERT_TRUE(second->waitForExit(exitTimeoutMs)) << "a second instance keeps running";
    EXPECT_EQ(second->getExitCode(), 0);

    EXPECT_TRUE(first->isRunning());
    EXPECT_EQ(screen().findWindows(productName).size(), 1u);
    for (const auto& port : rig->probe->listPorts())
        EXPECT_FALSE(port.startsWith(productName) && !port.startsWith(productName + ":"))
            << "a second client: " << port;

    ASSERT_NO_FATAL_FAILURE(
        expectEchoes({{defaultTimeSeconds, true}, {2.0 * defaultTimeSeconds, false}}));
    ASSERT_NO_FATAL_FAILURE(closeLikeAUser(*first, {productName}));
}

//==============================================================================
struct DamageCase
{
    std::string name;
    std::function<void(const juce::File& systemFolder)> damage;
};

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
    GetParam().damage(rig->systemFolder);
    ASSERT_NO_FATAL_FAILURE(writeJackSettings());

    auto program = startProgram("placeholder-" + GetParam().name);
    const auto window = screen().waitForWindow(productName, windowTimeoutMs);
    ASSERT_TRUE(window.has_value());
    ASSERT_TRUE(screen().waitForWindow(errorTitle, windowTimeoutMs).has_value())
        << "no message box titled " << errorTitle;
    saveScreenshot("placeholder-" + GetParam().name + "-message");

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
    const auto image = screen().takeScreenshot();
    const auto bounds = screen().getBounds(*window);
    EXPECT_EQ(bounds.getWidth(), 300);
    EXPECT_EQ(bounds.getHeight(), 200);
    expectColourNear(image.getPixelAt(bounds.getX() + 2, bounds.getY() + 1), 0xff202020);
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
                                     ASSERT_TRUE(
                                         folder.getChildFile("installation-info.xml")
                                             .replaceWithText(
                                                 R"(<installation installedVersion="1.0.9"/>)"));
                                 }}),
    [](const auto& info) { return info.param.name; });
} // namespace

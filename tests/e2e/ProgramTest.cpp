/*
 * Gives each test a freshly installed program and an empty user configuration, then drives that
 * program from start to close. One rig, made once for the suite, is shared by the tests, and
 * SetUp() skips or fails on its state before changing anything on disk. A test writes its settings
 * before startProgram(), because they are read at start-up, then listens through record() or
 * expectEchoes(). Settings are read back after closeLikeAUser(), when the program has ended. An
 * ASSERT in a helper leaves only that helper, so a caller that must stop with it needs
 * ASSERT_NO_FATAL_FAILURE.
 */
#include "ProgramTest.h"

#include "SavedState.h"

#include "generated/E2eBuild.h"

#include <signal.h>

#include <iostream>

namespace zeltest
{
namespace
{
// The channel attributes are bit masks written in base 2: "11" turns on channels 0 and 1, so two
// inputs and two outputs.
const juce::String jackDeviceSetup =
    R"(<DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system" audioDeviceInChans="11" audioDeviceOutChans="11"/>)";

constexpr int closeAttemptMs = 5000;
constexpr int installTimeoutMs = 60000;
constexpr double settleSeconds = 0.5;
constexpr int maxMeasurements = 5; // a measurement an xrun spoiled is repeated
} // namespace

std::unique_ptr<ProgramRig> ProgramTest::rig;

void ProgramTest::SetUpTestSuite()
{
    rig = std::make_unique<ProgramRig>();
}

void ProgramTest::TearDownTestSuite()
{
    rig = nullptr;
}

void ProgramTest::SetUp()
{
    if (rig->skipReason.isNotEmpty())
        GTEST_SKIP() << rig->skipReason;
    ASSERT_TRUE(rig->problem.isEmpty()) << rig->problem;
    // Asked before each test, as another run can begin between two tests; install() would delete
    // the system folder under a running program.
    if (rig->lockFile->isHeldNow())
        GTEST_SKIP() << productName << " runs on this machine (another test run?)";

    ASSERT_NO_FATAL_FAILURE(install());
    // The account outlives a test, so settings left by the test before would otherwise still be
    // there.
    rig->account->getHomeFolder().getChildFile(".config").deleteRecursively();
}

void ProgramTest::install()
{
    rig->systemFolder.deleteRecursively();
    TemporaryFolder prefix;
    juce::ChildProcess installer;
    ASSERT_TRUE(
        installer.start({generated::e2eBuild::cmake, "--install", generated::e2eBuild::buildFolder,
                         "--prefix", prefix.getFolder().getFullPathName()}));
    // Reading comes before waiting: it drains the pipe until the installer closes it, and an
    // installer blocked on a full pipe would not end.
    const auto output = installer.readAllProcessOutput();
    ASSERT_TRUE(installer.waitForProcessToFinish(installTimeoutMs));
    ASSERT_EQ(installer.getExitCode(), 0u) << output;
    ASSERT_TRUE(rig->systemFolder.getChildFile("installation-info.xml").existsAsFile()) << output;
}

void ProgramTest::writeSettings(const juce::StringPairArray& values)
{
    const auto folder = rig->getUserFolder();
    ASSERT_TRUE(folder.createDirectory());
    const auto file = folder.getChildFile(settingsFileName);
    file.deleteFile();

    {
        // The settings object lives only in this block, because its destructor can still write the
        // file and that must be over before the ownership changes.
        auto settings = savedstate::openSettings(file);
        for (const auto& key : values.getAllKeys())
            settings->setValue(key, values[key]);
        ASSERT_TRUE(settings->save());
    }

    ASSERT_TRUE(rig->account->giveOwnership(rig->account->getHomeFolder().getChildFile(".config")));
}

void ProgramTest::writeJackSettings()
{
    juce::StringPairArray values;
    values.set("audioSetup", jackDeviceSetup);
    writeSettings(values);
}

std::unique_ptr<juce::PropertiesFile> ProgramTest::readSettings() const
{
    return savedstate::openSettings(rig->getUserFolder().getChildFile(settingsFileName));
}

std::unique_ptr<AccountProcess> ProgramTest::startProgram(const juce::String& logName)
{
    AccountProcess::Launch launch;
    launch.arguments = {rig->program.getFullPathName()};
    launch.environment = rig->environment();
    launch.logFile = rig->outputFolder.getChildFile(logName + ".log");
    launch.logFile.deleteFile();
    return std::make_unique<AccountProcess>(*rig->account, launch);
}

std::optional<JackProbeClient::Recording> ProgramTest::record(double recordSeconds,
                                                              JackProbeClient::Output output)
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

    // After maxMeasurements attempts the last result goes out as it is: empty, or with its xruns
    // counted.
    return recording;
}

void ProgramTest::expectEchoes(const std::vector<Arrival>& arrivals)
{
    const auto recording = record(recordSecondsFor(arrivals));
    ASSERT_TRUE(recording.has_value())
        << "the program's ports did not appear or gave no audio (see probe.log)";
    EXPECT_EQ(recording->sampleRate, JackDummyServer::sampleRateHz);
    expectArrivals(*recording, arrivals);
}

void ProgramTest::saveScreenshot(const juce::String& name)
{
    juce::Thread::sleep(300); // let the window paint
    const auto file = rig->outputFolder.getChildFile(name + ".png");
    EXPECT_TRUE(screen().saveScreenshot(file)) << file.getFullPathName();
}

void ProgramTest::closeWindows(AccountProcess& program, const juce::StringArray& titles)
{
    for (const auto& title : titles)
    {
        for (const auto window : screen().findWindows(title))
            screen().requestClose(window);

        // Each title gets its own closeAttemptMs, so a slow first window takes nothing from the
        // next.
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)closeAttemptMs;
        while (!screen().findWindows(title).empty() && program.isRunning() &&
               juce::Time::getMillisecondCounter() < end)
            juce::Thread::sleep(50);

        ASSERT_TRUE(screen().findWindows(title).empty() || !program.isRunning())
            << "the window " << title << " did not close";
    }
}

void ProgramTest::closeLikeAUser(AccountProcess& program, const juce::StringArray& titles)
{
    closeWindows(program, titles);

    const auto ended = program.waitForExit(exitTimeoutMs);
    // Interrupting before the assertion ends the program even when the test fails; the first
    // result is kept for the check below.
    if (!ended)
        program.stop(SIGINT, exitTimeoutMs);

    ASSERT_TRUE(ended) << "the program did not end when its window was closed";
    EXPECT_EQ(program.getExitCode(), 0);
}
} // namespace zeltest

#pragma once

#include "EchoArrivals.h"
#include "ProgramRig.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace zeltest
{
inline const juce::String settingsFileName = "standalone.xml";
constexpr int windowTimeoutMs = 60000;
constexpr int exitTimeoutMs = 60000; // bounds, not waits: generous for a loaded machine

/** The fixture of the tests that run the installed program: a fresh installation and a fresh
    user folder for each test, and the steps a user takes (start, listen, look, close). */
class ProgramTest : public ::testing::Test
{
public:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

protected:
    void SetUp() override;

    /** A clean system folder with what `cmake --install` puts there. */
    void install();

    /** Writes the settings file the program reads at start-up, with these keys only. */
    void writeSettings(const juce::StringPairArray& values);
    void writeJackSettings();
    std::unique_ptr<juce::PropertiesFile> readSettings() const;

    std::unique_ptr<AccountProcess> startProgram(const juce::String& logName);

    DisplayInspector& screen() { return *rig->inspector; }

    /** The program's output for one impulse, played once its audio flows; measured again
        after an xrun, or when a loaded machine kept the audio from flowing in time. */
    std::optional<JackProbeClient::Recording>
    record(double recordSeconds, JackProbeClient::Output output = JackProbeClient::Output::signal);

    void expectEchoes(const std::vector<Arrival>& arrivals);

    void saveScreenshot(const juce::String& name);

    /** Closes the windows with these titles in turn as a user does, each time waiting until
        the window has gone (or the program has ended). */
    void closeWindows(AccountProcess& program, const juce::StringArray& titles);

    /** Closes the windows as closeWindows() does and expects the program to end by itself
        with code 0; one that does not is interrupted. */
    void closeLikeAUser(AccountProcess& program, const juce::StringArray& titles);

    static std::unique_ptr<ProgramRig> rig;
};
} // namespace zeltest

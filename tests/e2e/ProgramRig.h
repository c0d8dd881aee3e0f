#pragma once

#include "DisplayInspector.h"
#include "InstanceLockFile.h"
#include "JackDummyServer.h"
#include "JackProbeClient.h"
#include "SavedFolder.h"
#include "VirtualDisplay.h"

#include "support/TemporaryAccount.h"
#include "support/TemporaryFolder.h"

#include <memory>

namespace zeltest
{
inline const juce::String productName = "Zel MIRVANE"; // window title and JACK client name
constexpr int screenWidth = 1280, screenHeight = 800;

/** What every end-to-end test of the program shares: the account, the display and the JACK
    server. Tests skip when the machine cannot give them (not root, the program not built, a
    system folder that is not the build's own) and fail when it should but does not. */
struct ProgramRig
{
    ProgramRig();

    /** The program's whole environment: the account's, the display, the JACK server, and the
        sanitizers' options of the test run. */
    juce::StringArray environment() const;

    juce::File getUserFolder() const;

    /** A copy of file in the staging folder, readable and runnable by everyone; none when it
        cannot be made. */
    juce::File stageForAccount(const juce::File& file) const;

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
} // namespace zeltest

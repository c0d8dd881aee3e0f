/*
 * Builds the surroundings for a run of the program step by step and stops early when a step that
 * others depend on fails. A machine that cannot host the run sets skipReason, a step that should
 * have worked sets problem; pointers of steps not reached stay null, so use them only when both
 * strings are empty. The display, probe and server are given the account, and the server's start
 * is checked through the probe. Destruction goes the other way: the server first, the account
 * after everything that was given it.
 */
#include "ProgramRig.h"

#include "support/AccountProcess.h"

#include "generated/E2eBuild.h"
#include "generated/InstallationSettings.h"

#include <sys/stat.h>

namespace zeltest
{
ProgramRig::ProgramRig()
{
    const juce::File builtProgram(juce::String::fromUTF8(generated::e2eBuild::program));
    systemFolder = juce::File(juce::String::fromUTF8(generated::installation::systemFolder));
    const juce::File buildFolder(generated::e2eBuild::buildFolder);

    // The first check that applies gives the reason, and all of them come before the account is
    // made. The folder check matters because the system folder is set aside further down: it must
    // lie inside the build folder or be declared as the tests' own.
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

    // Declared ahead of the other pointers, this one is destroyed after them, so it outlives the
    // server, the display and the account.
    savedSystemFolder = std::make_unique<SavedFolder>(systemFolder);
    if (!savedSystemFolder->isSaved())
    {
        problem = "cannot set the system folder " + systemFolder.getFullPathName() + " aside";
        return;
    }

    lockFile = std::make_unique<InstanceLockFile>(productName, *account);
    // Asked before isReady(), because a held lock also leaves the object not ready, and another
    // running instance is a reason to skip, not a failure.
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
    // The probe writes its recordings here while running as the account, so the folder has to
    // belong to it.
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
    // One name for every run (they are serialised): JACK keeps a machine-wide table of a few
    // servers, and frees the entry of a server that died without leaving it only when a server
    // of the same name starts.
    serverName = "zel-e2e";
    // The client copies the environment at this point, so serverName and the display must be set
    // before it is made.
    probe = std::make_unique<JackProbeClient>(*account, environment(), jackProbe, workFolder,
                                              outputFolder.getChildFile("probe.log"));
    jack = std::make_unique<JackDummyServer>(*account, environment(),
                                             outputFolder.getChildFile("jackd.log"), *probe);

    if (!inspector->isConnected())
        problem = "cannot connect to display " + display->getName();
    else if (!jack->isReady())
        problem = "jackd did not start (see jackd.log)";
}

juce::StringArray ProgramRig::environment() const
{
    const auto home = account->getHomeFolder().getFullPathName();
    // With JACK_NO_START_SERVER set, libjack does not launch a server of its own, so a probe that
    // comes too early fails instead of starting another one.
    juce::StringArray result{"HOME=" + home,
                             "USER=" + account->getName(),
                             "LOGNAME=" + account->getName(),
                             "PATH=/usr/local/bin:/usr/bin:/bin",
                             "LANG=C.UTF-8",
                             "JACK_DEFAULT_SERVER=" + serverName,
                             "JACK_NO_START_SERVER=1"};
    if (display != nullptr)
        result.add("DISPLAY=" + display->getName());

    // This list is the program's whole environment, so sanitizer options reach it only by being
    // copied; unset or empty ones are left out.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"})
        if (const auto value = juce::SystemStats::getEnvironmentVariable(name, {});
            value.isNotEmpty())
            result.add(juce::String(name) + "=" + value);

    return result;
}

// Needs the account, so call it only once the constructor has made one; the path is put together
// but no folder is created.
juce::File ProgramRig::getUserFolder() const
{
    return account->getHomeFolder()
        .getChildFile(".config")
        .getChildFile("Calvenor")
        .getChildFile(productName);
}

juce::File ProgramRig::stageForAccount(const juce::File& file) const
{
    // Copies are named by file name alone, so two files of the same name would take the same place
    // in the stage.
    const auto copy = stage.getChildFile(file.getFileName());
    constexpr mode_t everyone = 0755;
    // The folder needs the execute bit for others, or the account could not reach the copy inside;
    // 0755 gives the owner full access and everyone else read and execute. The chain stops at the
    // first step that fails and then yields an empty File, which the constructor tests for.
    return chmod(stage.getFolder().getFullPathName().toRawUTF8(), everyone) == 0 &&
                   file.copyFileTo(copy) && chmod(copy.getFullPathName().toRawUTF8(), everyone) == 0
               ? copy
               : juce::File();
}
} // namespace zeltest

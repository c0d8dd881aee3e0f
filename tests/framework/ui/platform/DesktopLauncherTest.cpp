/*
 * Checks a launcher that passes an address or a path to an external opener program. A shell script
 * in a temporary folder plays that program and leaves its argument count and arguments in a file
 * beside itself. Successful launches are checked by the exact content of that file, refusals by
 * the failed result and by the file's absence. An opener records a single run, so every launch
 * that is expected to succeed needs an opener of its own.
 */
#include "framework/ui/platform/DesktopLauncher.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
/** An opener program that writes its arguments, one a line, to a file beside itself. */
class FakeOpener
{
public:
    FakeOpener()
    {
        // The argument count goes first, so an address split in two would show up as "2". Writing
        // to a temporary name and renaming it means a waiting test can't read a half-written file.
        // The last three arguments keep plain text with bare line feeds, because a byte order mark
        // or a carriage return would spoil the "#!" line.
        script.replaceWithText("#!/bin/sh\n"
                               "out=\"$(dirname \"$0\")/arguments\"\n"
                               "printf '%s\\n' \"$#\" \"$@\" > \"$out.tmp\"\n"
                               "mv \"$out.tmp\" \"$out\"\n",
                               false, false, "\n");
        // Without this the system would refuse to start the script.
        script.setExecutePermission(true);
    }

    // The full path is passed, so the search path plays no part in finding the script.
    kp::DesktopLauncher makeLauncher() const
    {
        return kp::DesktopLauncher(script.getFullPathName());
    }

    /** The arguments of the one run, waiting until it has written them; empty after a
        minute without a run. */
    juce::StringArray waitForArguments() const
    {
        const auto output = folder.getChildFile("arguments");

        // The opener is a process of its own and may still be running when the launcher returns.
        // 6000 tries of 10 ms make the one minute.
        for (int attempt = 0; attempt < 6000 && !output.existsAsFile(); ++attempt)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));

        juce::StringArray lines;
        output.readLines(lines);
        // The final line feed leaves an empty last line, which is dropped here. An argument of
        // blanks is kept, and a dropped empty argument would still show in the count.
        lines.removeEmptyStrings(false);
        return lines;
    }

    // Looks once and doesn't wait.
    bool hasRun() const { return folder.getChildFile("arguments").exists(); }

    zeltest::TemporaryFolder folder;
    // Must stay declared after folder, since its initialiser uses it.
    juce::File script = folder.getChildFile("opener");
};

TEST(DesktopLauncherTest, OnlyAbsoluteHttpsAddressesAreOpenable)
{
    const std::pair<const char*, bool> cases[] = {
        {"https://example.invalid/dl", true},
        {"HTTPS://Example.invalid/a?b=1&c=%20#top", true},
        {"https://example.invalid/$(touch%20x);y", true}, // no shell sees it
        {"http://example.invalid/", false},
        {"https://", false},
        {"https:///etc/passwd", false},
        {"file:///etc/passwd", false},
        {"/usr/bin/xterm", false},
        {"-https://example.invalid", false},
        {"javascript:alert(1)", false},
        {"https://example.invalid/a b", false},
        {"https://example.invalid/\"x", false},
        {"https://example.invalid/`x`", false},
        {"https://example.invalid/x\ny", false},
        {"https://example.invalid/\xc3\xa9", false},
        {"", false},
    };

    for (const auto& [address, openable] : cases)
        EXPECT_EQ(kp::DesktopLauncher::isOpenableWebAddress(juce::String::fromUTF8(address)),
                  openable)
            << address;
}

TEST(DesktopLauncherTest, ARefusedAddressStartsNothing)
{
    FakeOpener opener;
    const auto result = opener.makeLauncher().openWebAddress("http://example.invalid/");

    EXPECT_TRUE(result.failed());
    EXPECT_FALSE(opener.hasRun());
}

TEST(DesktopLauncherTest, TheOpenerGetsTheAddressAsItsOneArgument)
{
    FakeOpener opener;
    // A shell would run the "$(...)" part and end the command at "&", so the address arrives whole
    // only if none is involved.
    const juce::String address = "https://example.invalid/a?b=$(touch%20x)&c=1";

    const auto result = opener.makeLauncher().openWebAddress(address);
    ASSERT_TRUE(result.wasOk()) << result.getErrorMessage();

    EXPECT_EQ(opener.waitForArguments(), juce::StringArray("1", address));
}

TEST(DesktopLauncherTest, PathsThatAShellWouldInterpretReachTheOpenerUnchanged)
{
    FakeOpener opener;
    const auto folder = opener.folder.getChildFile("a \"b\" $(touch pwned) `id`; c");
    ASSERT_TRUE(folder.createDirectory().wasOk());
    const auto file = folder.getChildFile("presets.db");
    ASSERT_TRUE(file.replaceWithText("x"));

    ASSERT_TRUE(opener.makeLauncher().openFile(file).wasOk());

    EXPECT_EQ(opener.waitForArguments(), juce::StringArray("1", file.getFullPathName()));
    EXPECT_FALSE(opener.folder.getChildFile("pwned").exists());
    EXPECT_FALSE(folder.getChildFile("pwned").exists());
}

TEST(DesktopLauncherTest, RevealingAFileOpensItsFolderAndAFolderItself)
{
    for (const bool revealFile : {true, false})
    {
        // A new opener for each pass, or the second would find the arguments file of the first and
        // pass without a run. Both passes expect the same path: the parent for the file, the
        // folder itself for the folder.
        FakeOpener opener;
        const auto folder = opener.folder.getChildFile("user data");
        ASSERT_TRUE(folder.createDirectory().wasOk());
        const auto file = folder.getChildFile("presets.db");
        ASSERT_TRUE(file.replaceWithText("x"));

        ASSERT_TRUE(opener.makeLauncher().revealInFileManager(revealFile ? file : folder).wasOk());

        EXPECT_EQ(opener.waitForArguments(), juce::StringArray("1", folder.getFullPathName()))
            << "revealing the " << (revealFile ? "file" : "folder");
    }
}

TEST(DesktopLauncherTest, MissingTargetsAndAMissingOpenerFail)
{
    FakeOpener opener;
    const auto launcher = opener.makeLauncher();
    const auto missing = opener.folder.getChildFile("missing");

    EXPECT_TRUE(launcher.openFile(missing).failed());
    EXPECT_TRUE(launcher.openFile(opener.folder.getFolder()).failed()) << "a folder is no file";
    EXPECT_TRUE(launcher.revealInFileManager(missing).failed());
    // The three refusals share one opener, so a single look covers them all.
    EXPECT_FALSE(opener.hasRun());

    // The address is a valid one, so the failure can only come from starting the program, and the
    // message has to name it.
    const kp::DesktopLauncher withoutProgram("zel-no-such-opener-program");
    const auto result = withoutProgram.openWebAddress("https://example.invalid/");
    EXPECT_TRUE(result.failed());
    EXPECT_TRUE(result.getErrorMessage().contains("zel-no-such-opener-program"));
}
} // namespace

/*
 * Tests the notice that offers a new version, and the check that decides whether to open it. Some
 * tests build the component directly from a made-up result; others run the whole check on a
 * launched thread with a scripted transport and then look for the dialog among the modal windows.
 * Answers travel between steps through one reminder file in a temporary folder, read against a
 * fixed clock. The message loop has to run for clicks, for the check's outcome and for closing the
 * dialog, so the helpers pump it until the awaited state is reached.
 */
#include "framework/ui/web/NewVersionAvailableComponent.h"

#include "framework/core/threads/LambdaThreadLauncher.h"
#include "framework/ui/widgets/ModalState.h"
#include "support/MessageLoop.h"
#include "support/ScriptedUiServices.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace
{
// A fixed time in milliseconds. Tests move on from it by 86400000, which is one day (24 * 60 * 60
// * 1000).
constexpr juce::int64 now = 1800000000000;

kp::CalvenorServer::VersionCheckResult offered(const juce::String& version, const juce::String& changelog = {})
{
    kp::CalvenorServer::VersionCheckResult result;
    result.newVersionAvailable = true;
    result.version = version;
    result.downloadUrl = juce::URL("https://service.test/download");
    result.changelogText = changelog;
    return result;
}

/** Replies to "chco" and "chve" as a service that offers one version, counting requests. */
class OfferingTransport : public kp::WebTransport
{
public:
    bool send(const kp::WebRequest& request, juce::String& responseText) override
    {
        // Counted before the reachable test, so failed attempts are included in the total.
        ++numRequests;
        if (!reachable)
            return false;

        // Looks for "chve" among the parameter values, whatever the parameter is called. Every
        // other request gets an empty JSON object, which offers nothing.
        responseText = request.url.getParameterValues().contains("chve")
                           ? R"({"success": true, "returnValue": {"new": true, "url": "https://service.test/dl", "version": "1.0.9", "changelogUrl": ""}})"
                           : "{}";
        return true;
    }

    // Atomic because the check sends from its own thread while the test reads and sets these on
    // the message thread.
    std::atomic<bool> reachable { true };
    std::atomic<int> numRequests { 0 };
};

class NewVersionAvailableComponentTest : public testing::Test
{
protected:
    std::unique_ptr<kp::NewVersionAvailableComponent> makeComponent(const kp::CalvenorServer::VersionCheckResult& result)
    {
        return std::make_unique<kp::NewVersionAvailableComponent>("newVersionAvailableComponent", result, remindFile(),
                                                                  [] { return now; });
    }

    // The component, the check and the tests' own VersionReminders all use this path, which is how
    // an answer given in one step is seen in the next.
    juce::File remindFile() const { return folder.getChildFile("versioncheck.xml"); }

    template <typename ComponentType>
    static ComponentType* child(juce::Component& parent, const juce::String& name)
    {
        // Searches direct children only. The result is null when no child has the name, or when
        // the first one that has it is of another type.
        for (auto* c : parent.getChildren())
            if (c->getName() == name)
                return dynamic_cast<ComponentType*>(c);
        return nullptr;
    }

    kp::NewVersionAvailableComponent::EnterModalArgs argsFor(OfferingTransport& transport)
    {
        kp::NewVersionAvailableComponent::EnterModalArgs args;
        args.productCode = 3008;
        args.remindFile = remindFile();
        args.flag = true;
        args.launcher = &launcher;
        args.endpoint = juce::URL("https://service.test/api/rpc2.php");
        // The transport is captured by reference and must outlive the check. The clock in here
        // stays at 0 and is separate from currentTimeMs, the one the tests move to make a reminder
        // fall due.
        args.services = [this, &transport] { return kp::CalvenorServer::Services { transport, connectivity, [] { return juce::int64(0); } }; };
        args.currentTimeMs = [] { return now; };
        return args;
    }

    /** Runs the check to its end: the thread gone and posted messages delivered. */
    void runCheck(const kp::NewVersionAvailableComponent::EnterModalArgs& args)
    {
        kp::NewVersionAvailableComponent::enterModalWindowIfNeeded(args);
        // The wait pumps the message loop, since simply blocking this thread would keep messages
        // posted by the check from being delivered.
        ASSERT_TRUE(loop.runUntil([this] { return launcher.getNumLaunchedThreads() == 0; }, 60000));
        // The thread may be gone while its last message is still queued; this extra time lets that
        // message open the dialog.
        loop.runFor(50);
    }

    /** Clicks as a user does (the click is posted) and waits until the click is handled. */
    bool click(juce::Button& button)
    {
        bool handled = false;
        // JUCE calls onClick after the button's listeners, so once handled is true the listeners
        // have already dealt with the click.
        button.onClick = [&handled] { handled = true; };
        button.triggerClick();
        const auto wasHandled = loop.runUntil([&handled] { return handled; });
        // The lambda refers to a local variable, so it must not stay on the button after this
        // function returns.
        button.onClick = nullptr;
        return wasHandled;
    }

    // Skips modal components that are not resizable windows and windows with other content, so
    // null means that no notice is open.
    static juce::Component* findDialogContent()
    {
        auto& modals = *juce::ModalComponentManager::getInstance();
        for (int i = 0; i < modals.getNumModalComponents(); ++i)
            if (auto* window = dynamic_cast<juce::ResizableWindow*>(modals.getModalComponent(i)))
                if (auto* content = window->getContentComponent(); content != nullptr && content->getName() == "newVersionAvailableComponent")
                    return content;
        return nullptr;
    }

    // First member, so it exists before the other helpers and is destroyed after them.
    zeltest::ScopedMessageLoop loop;
    zeltest::ScriptedUiServices ui;
    zeltest::TemporaryFolder folder;
    kp::LambdaThreadLauncher launcher;
    std::atomic<int> connectivity { kp::CalvenorServer::connectivityUnknown };
};

TEST_F(NewVersionAvailableComponentTest, SaysWhichVersionIsOffered)
{
    auto withVersion = makeComponent(offered("1.0.9"));
    auto withoutVersion = makeComponent(offered({}));

    // The brackets belong to the version: with an empty one they disappear too, and the sentence
    // closes directly after "available".
    EXPECT_EQ(child<juce::Label>(*withVersion, "textLabel")->getText(),
              "A new version of Zel MIRVANE is available (1.0.9).\n\nDo you want to download it?");
    EXPECT_EQ(child<juce::Label>(*withoutVersion, "textLabel")->getText(),
              "A new version of Zel MIRVANE is available.\n\nDo you want to download it?");
}

TEST_F(NewVersionAvailableComponentTest, MakesRoomForTheChangelogOnlyWhenThereIsOne)
{
    auto plain = makeComponent(offered("1.0.9"));
    auto withLog = makeComponent(offered("1.0.9", "Fixed things."));

    EXPECT_EQ(plain->getBounds(), juce::Rectangle<int>(0, 0, 500, 150));
    EXPECT_FALSE(child<juce::TextEditor>(*plain, "changelogText")->isVisible());
    EXPECT_EQ(child<juce::Button>(*plain, "yesButton")->getBounds(), juce::Rectangle<int>(20, 100, 140, 30));

    // The log adds 160 to the height: 140 for itself and a gap of 20. The buttons therefore move
    // from y = 100 to y = 260, and the width stays at 500.
    EXPECT_EQ(withLog->getBounds(), juce::Rectangle<int>(0, 0, 500, 310));
    auto* log = child<juce::TextEditor>(*withLog, "changelogText");
    EXPECT_TRUE(log->isVisible());
    EXPECT_TRUE(log->isReadOnly());
    EXPECT_EQ(log->getText(), "Fixed things.");
    EXPECT_EQ(log->getBounds(), juce::Rectangle<int>(20, 100, 460, 140));
    EXPECT_EQ(child<juce::Button>(*withLog, "notNowButton")->getBounds(), juce::Rectangle<int>(180, 260, 140, 30));
    EXPECT_EQ(child<juce::Button>(*withLog, "skipVersionButton")->getBounds(), juce::Rectangle<int>(340, 260, 140, 30));
}

TEST_F(NewVersionAvailableComponentTest, ReturnIsYesAndEscapeIsNotNow)
{
    auto component = makeComponent(offered("1.0.9"));

    EXPECT_TRUE(child<juce::Button>(*component, "yesButton")->isRegisteredForShortcut(juce::KeyPress(juce::KeyPress::returnKey)));
    EXPECT_TRUE(child<juce::Button>(*component, "notNowButton")->isRegisteredForShortcut(juce::KeyPress(juce::KeyPress::escapeKey)));
}

TEST_F(NewVersionAvailableComponentTest, EachAnswerIsStoredForThatVersion)
{
    // The temporary component is destroyed at the end of this statement, without any button having
    // been clicked.
    makeComponent(offered("1.0.9")); // built and gone: nothing stored
    EXPECT_FALSE(remindFile().exists());

    {
        auto component = makeComponent(offered("1.0.9"));
        EXPECT_TRUE(click(*child<juce::Button>(*component, "notNowButton")));
    }
    // "Not now" holds the version back for exactly one day: refused after one second, offered
    // again at 86400000 ms.
    EXPECT_FALSE(kp::VersionReminders(remindFile()).shouldOffer("1.0.9", now + 1000));
    EXPECT_TRUE(kp::VersionReminders(remindFile()).shouldOffer("1.0.9", now + 86400000));

    {
        auto component = makeComponent(offered("1.0.9"));
        EXPECT_TRUE(click(*child<juce::Button>(*component, "skipVersionButton")));
    }
    // This is the moment at which the earlier reminder would be due, so a refusal here shows that
    // skipping replaced it.
    EXPECT_FALSE(kp::VersionReminders(remindFile()).shouldOffer("1.0.9", now + 86400000));
    EXPECT_TRUE(ui.requestsOf(zeltest::ScriptedUiServices::Request::Kind::openWebAddress).empty());

    {
        auto component = makeComponent(offered("1.0.9"));
        EXPECT_TRUE(click(*child<juce::Button>(*component, "yesButton")));
    }
    // Neither of the first two answers opened an address, so the single request comes from "yes"
    // and carries the result's download address.
    const auto opened = ui.requestsOf(zeltest::ScriptedUiServices::Request::Kind::openWebAddress);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.front().message, "https://service.test/download");
}

TEST_F(NewVersionAvailableComponentTest, AnOfferedVersionIsShownOnceUntilItsReminderComes)
{
    OfferingTransport transport;
    const auto args = argsFor(transport);

    runCheck(args);
    auto* content = findDialogContent();
    ASSERT_NE(content, nullptr) << "the notice did not open";
    // The click() helper touches the button again after the click, which would rely on the button
    // outliving its dialog. Here it is only triggered, and the next line waits for the dialog to
    // go.
    child<juce::Button>(*content, "notNowButton")->triggerClick();
    ASSERT_TRUE(loop.runUntil([] { return findDialogContent() == nullptr; }));

    runCheck(args);
    EXPECT_EQ(findDialogContent(), nullptr) << "shown again before its time";

    // Same reminder file and services, with only the clock moved on to the exact moment the
    // reminder falls due.
    auto later = args;
    later.currentTimeMs = [] { return now + 86400000; };
    runCheck(later);
    EXPECT_NE(findDialogContent(), nullptr);
    // Closes the notice that the last check opened, so it is not left modal when the fixture is
    // torn down.
    kp::exitAllModalStates(0);
}

TEST_F(NewVersionAvailableComponentTest, AnUnreachableServiceShowsNothingAndIsNotAskedAgain)
{
    OfferingTransport transport;
    transport.reachable = false;
    const auto args = argsFor(transport);

    runCheck(args);
    runCheck(args);

    EXPECT_EQ(findDialogContent(), nullptr);
    // The total covers both runs: the first check gives up after one failed request, and the
    // second sends none.
    EXPECT_EQ(transport.numRequests.load(), 1);
    EXPECT_TRUE(ui.requests.empty());
}
} // namespace

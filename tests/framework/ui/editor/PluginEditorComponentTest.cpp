/*
 * Tests how an editor sizes itself together with its content, and how modal components end when an
 * editor opens or goes. The fixture builds a message loop, an installation, Resources and a core,
 * and each test then creates an editor on that core. Modal results are delivered through the
 * message loop, so the tests store them in local ints and pump the loop until the expected value
 * arrives.
 */
#include "framework/core/processor/PluginCore.h"
#include "framework/ui/editor/PluginDialog.h"
#include "framework/ui/editor/PluginEditorComponent.h"
#include "product/engine/Resources.h"
#include "support/MessageLoop.h"
#include "support/TemporaryInstallation.h"
#include "support/WindowAtoms.h"

#include <gtest/gtest.h>

namespace
{
/** A content that says when it goes. */
class Content : public juce::Component
{
public:
    explicit Content(bool& deletedFlag) : deleted(deletedFlag) { setSize(300, 150); }
    ~Content() override { deleted = true; }

private:
    // Refers to contentDeleted in the core, so the flag can still be read once the content is
    // gone. The core must outlive the content.
    bool& deleted;
};

/** A core whose editor content is a Content. */
class ContentCore : public kp::PluginCore
{
public:
    ContentCore() : kp::PluginCore(Settings()) { markConstructionComplete(); }

    // Every call makes a new Content on the same flag, and nothing sets the flag back to false.
    juce::Component* createEditorContent() override { return new Content(contentDeleted); }

    bool contentDeleted = false;
};

/** Records the result its modal component ended with. */
struct ModalResult : public juce::ModalComponentManager::Callback
{
    explicit ModalResult(int& target) : result(target) {}
    void modalStateFinished(int returnValue) override { result = returnValue; }

    // The tests start their target at -1, so that a result of 0 can be told from a callback that
    // has not run yet.
    int& result;
};

class PluginEditorComponentTest : public ::testing::Test
{
protected:
    PluginEditorComponentTest()
    {
        kp::StuffRepository::setDisplayScale(1.0);
        resources = std::make_unique<Resources>(installation.getSettings());
        resources->initialise();
        core = std::make_unique<ContentCore>();
    }

    ~PluginEditorComponentTest() override
    {
        // The core goes before the resources, in the reverse of the order they were made in.
        core.reset();
        resources.reset();
    }

    zeltest::ScopedMessageLoop messageLoop;
    zeltest::TemporaryInstallation installation;
    std::unique_ptr<Resources> resources;
    std::unique_ptr<ContentCore> core;
};

TEST_F(PluginEditorComponentTest, TakesTheContentsSizeAndFollowsItsChanges)
{
    kp::PluginEditorComponent editor(*core);
    auto* content = editor.getContent();
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(&editor.processor, core.get());
    EXPECT_EQ(editor.getLocalBounds(), juce::Rectangle<int>(300, 150));

    content->setSize(640, 360);

    EXPECT_EQ(editor.getLocalBounds(), juce::Rectangle<int>(640, 360));
    EXPECT_EQ(content->getBounds(), juce::Rectangle<int>(640, 360)) << "nothing pushed back";
}

TEST_F(PluginEditorComponentTest, AScaledContentKeepsFillingTheEditor)
{
    kp::PluginEditorComponent editor(*core);
    auto* content = editor.getContent();

    // The content stays 300 x 150 in its own coordinates; scaled by 2 it covers 600 x 300 of the
    // editor.
    content->setTransform(juce::AffineTransform::scale(2.0f));
    EXPECT_EQ(editor.getLocalBounds(), juce::Rectangle<int>(600, 300)) << "zoom follows at once";

    // The other direction: the content's bounds are those before its transform, so 1000 x 600 is
    // divided by 2 to give 500 x 300.
    editor.setSize(1000, 600);
    EXPECT_EQ(content->getBounds(), juce::Rectangle<int>(500, 300));
    EXPECT_EQ(editor.getLocalBounds(), juce::Rectangle<int>(1000, 600));
}

TEST_F(PluginEditorComponentTest, OpeningAndClosingEndEveryModalComponentWithResultZero)
{
    juce::Component first, second;
    int firstResult = -1, secondResult = -1;
    first.enterModalState(false, new ModalResult(firstResult));
    second.enterModalState(false, new ModalResult(secondResult));

    auto editor = std::make_unique<kp::PluginEditorComponent>(*core);
    // The modal states have ended as soon as the constructor returns; just the callbacks wait for
    // the loop.
    EXPECT_EQ(juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_TRUE(messageLoop.runUntil([&] { return firstResult == 0 && secondResult == 0; }));

    juce::Component third;
    int thirdResult = -1;
    third.enterModalState(false, new ModalResult(thirdResult));
    editor.reset();

    EXPECT_EQ(juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_TRUE(messageLoop.runUntil([&] { return thirdResult == 0; }));
    EXPECT_TRUE(core->contentDeleted);
}
} // namespace

namespace
{
TEST_F(PluginEditorComponentTest, ADialogOverTheEditorClosesWithResultZeroWhenTheEditorGoes)
{
    zeltest::prepareWindowAtoms();
    auto editor = std::make_unique<kp::PluginEditorComponent>(*core);
    int result = -1;
    kp::PluginDialog::showModalDialog("Dialog", juce::DocumentWindow::closeButton,
                                      new juce::Component(), 5, editor->getContent(),
                                      new ModalResult(result));
    // Makes sure the dialog really is the modal component, so that the 0 awaited below is its
    // result.
    ASSERT_NE(dynamic_cast<kp::PluginDialog*>(juce::Component::getCurrentlyModalComponent()),
              nullptr);

    editor.reset();

    EXPECT_TRUE(messageLoop.runUntil([&] { return result == 0; }));
    EXPECT_TRUE(
        messageLoop.runUntil([] { return juce::TopLevelWindow::getNumTopLevelWindows() == 0; }))
        << "the dialog deleted itself";
}
} // namespace

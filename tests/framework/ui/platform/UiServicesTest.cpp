/*
 * Checks the scripted replacement for the user interface services and the save dialog rules that
 * run on top of it. Constructing a replacement makes it the current UiServices instance and
 * destroying it brings back the previous one, so replacements have to nest like scopes. A test
 * queues its answers first, then calls the services and compares the results and the recorded
 * requests.
 */
#include "framework/ui/platform/JuceUiServices.h"
#include "support/ScriptedUiServices.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace
{
using Kind = zeltest::ScriptedUiServices::Request::Kind;

TEST(UiServicesTest, OverridesNestAndRestoreTheJuceServices)
{
    const auto* juceServices = dynamic_cast<kp::JuceUiServices*>(&kp::UiServices::getInstance());
    // Also fails if an override from elsewhere is still active when the test starts.
    ASSERT_NE(juceServices, nullptr);

    {
        zeltest::ScriptedUiServices outer;
        EXPECT_EQ(&kp::UiServices::getInstance(), &outer);
        {
            zeltest::ScriptedUiServices inner;
            EXPECT_EQ(&kp::UiServices::getInstance(), &inner);
        }
        EXPECT_EQ(&kp::UiServices::getInstance(), &outer);
    }

    EXPECT_EQ(&kp::UiServices::getInstance(), juceServices);
}

TEST(UiServicesTest, ASavedNameGetsTheExtensionAndAnExistingFileIsOnlyReplacedWhenConfirmed)
{
    zeltest::TemporaryFolder folder;
    ASSERT_TRUE(folder.getChildFile("taken.cvb").replaceWithText("keep me"));

    struct Case
    {
        // Name picked in the dialog, inside the temporary folder; empty stands for a cancelled
        // dialog.
        const char* typed;
        std::optional<bool> confirmation; // the answer to a replace question, if scripted
        const char* expected;             // empty: cancelled
        // Whether exactly one replace question must be recorded.
        bool asked;
    };
    const Case cases[] = {
        {"fresh", {}, "fresh.cvb", false},
        {"fresh.cvb", {}, "fresh.cvb", false},
        {"other.xml", {}, "other.xml", false}, // an extension of the user's own is kept
        {"taken.cvb", {}, "taken.cvb", false}, // the dialog itself asked about that name
        {"taken", true, "taken.cvb", true},
        {"taken", false, "", true},
        {"", {}, "", false}, // cancelled dialog
    };

    for (const auto& c : cases)
    {
        // New services for each case, so that neither answers nor recorded requests carry over to
        // the next one.
        zeltest::ScriptedUiServices services;
        services.answerChooser(juce::String(c.typed).isEmpty() ? juce::File()
                                                               : folder.getChildFile(c.typed));
        if (c.confirmation.has_value())
            services.answerConfirm(*c.confirmation);

        // Typing "taken" gives "taken.cvb", which exists and which the dialog didn't ask about, so
        // a question follows. Answering no returns an empty File, just like cancelling.
        const auto chosen =
            services.chooseFileToSave("Save bank", folder.getFolder(), "*.cvb", "cvb", nullptr);

        EXPECT_EQ(chosen, juce::String(c.expected).isEmpty() ? juce::File()
                                                             : folder.getChildFile(c.expected))
            << c.typed;
        // The question has to show the final name with its extension, not the name as typed. The
        // size is asserted first because questions[0] needs an element.
        const auto questions = services.requestsOf(Kind::confirm);
        ASSERT_EQ(questions.size(), c.asked ? 1u : 0u) << c.typed;
        if (c.asked)
            EXPECT_TRUE(questions[0].message.contains("\"taken.cvb\""));
    }

    // Choosing a name writes nothing, even after the user agreed to replace the file.
    EXPECT_EQ(folder.getChildFile("taken.cvb").loadFileAsString(), "keep me");
}

TEST(UiServicesTest, TheScriptRecordsMenusAndHoldsAsynchronousOnesUntilFinished)
{
    zeltest::ScriptedUiServices services;
    juce::PopupMenu sub;
    sub.addItem(4, "From factory bank: A", false);
    juce::PopupMenu menu;
    menu.addItem(3, "Empty bank");
    menu.addSeparator();
    menu.addSubMenu("Create new...", sub);
    menu.addItem(1, "Paste", true, true);

    // One queued answer serves one menu, so the second call below finds none and returns 0.
    services.answerMenu(3);
    EXPECT_EQ(services.showMenu(menu, {}), 3);
    EXPECT_EQ(services.showMenu(menu, {}), 0) << "an unscripted menu is dismissed";
    // Items are listed in menu order with the submenu's items in its place, hence 3, 4, 1. The
    // separator and the submenu's title are left out.
    EXPECT_EQ(
        services.requests[0].menuItems,
        juce::StringArray("3 Empty bank", "4 From factory bank: A (disabled)", "1 Paste (ticked)"));

    // -1 is neither an item of this menu nor the 0 of a dismissed one, so it shows that the
    // callback hasn't run yet.
    int result = -1;
    services.showMenuAsync(menu, {}, [&result](int id) { result = id; });
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(services.finishMenu(1));
    EXPECT_EQ(result, 1);
    // Finishing uses up the pending menu, so there is nothing left to finish.
    EXPECT_FALSE(services.finishMenu(1));
}
} // namespace

/*
 * Covers a button that opens a menu of a parameter's choices, with the menu answered by scripted
 * services instead of a user. The gesture opens with the menu and ends when the menu closes or the
 * carer is destroyed, and an undo point follows only if the value changed.
 */
#include "CarerTestCore.h"
#include "framework/ui/binders/ParameterValueMenuCarer.h"
#include "support/ScriptedUiServices.h"

namespace
{
class ParameterValueMenuCarerTest : public carertest::CarerTest
{
protected:
    zeltest::ScriptedUiServices services;
    juce::TextButton button{"menu"};
};

TEST_F(ParameterValueMenuCarerTest, TheMenuListsTheChoicesWithTheCurrentOneTicked)
{
    kp::ParameterValueMenuCarer carer(*core, kp::ParameterAddress("mode"), button);
    core->setParameterIndex(kp::ParameterAddress("mode"), 1, false, nullptr);

    carer.buttonClicked(&button);

    ASSERT_EQ(services.getNumPendingMenus(), 1);
    // Menu item ids are one above the parameter index, which leaves 0 for a dismissed menu. Index
    // 1 is therefore the ticked item 2.
    EXPECT_EQ(services.requests[0].menuItems,
              juce::StringArray("1 Tape", "2 Drum (ticked)", "3 Both"));
}

TEST_F(ParameterValueMenuCarerTest, OnlyAChoiceThatChangesTheValueMakesAnUndoPoint)
{
    struct Case
    {
        int result;
        int expectedIndex;
        const char* expectedLog;
    };
    const Case cases[] = {
        {3, 2, "ended mode, undo"},
        {0, 0, "ended mode"}, // dismissed
        {1, 0, "ended mode"}, // the current item
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.result);
        // Every case starts from index 0, so result 1 picks the value already set, while result 3
        // moves to index 2.
        core->setParameterIndex(kp::ParameterAddress("mode"), 0, false, nullptr);
        kp::ParameterValueMenuCarer carer(*core, kp::ParameterAddress("mode"), button);
        log.take();
        // The history is not reset between cases, so growth is measured from here.
        const auto snapshots = numSnapshots();

        carer.buttonClicked(&button);
        EXPECT_EQ(log.take(), "began mode") << "the gesture runs while the menu is open";
        ASSERT_TRUE(services.finishMenu(c.result));

        EXPECT_EQ(core->parameter("mode").getIndex(), c.expectedIndex);
        EXPECT_EQ(log.take(), juce::String(c.expectedLog));
        EXPECT_EQ(numSnapshots(), snapshots + (c.expectedIndex != 0 ? 1 : 0));
    }
    EXPECT_EQ(newestSnapshotName(), "Mode");
}

TEST_F(ParameterValueMenuCarerTest, AMenuThatClosesAfterItsCarerIsGoneDoesNothing)
{
    auto carer =
        std::make_unique<kp::ParameterValueMenuCarer>(*core, kp::ParameterAddress("mode"), button);
    carer->buttonClicked(&button);
    log.take();

    // Destroys the carer while its menu is still open.
    carer.reset();
    EXPECT_EQ(log.take(), "ended mode") << "the carer closes the gesture it opened";

    // The menu can still be finished. Result 2 would select index 1, so an index of 0 shows that
    // the late answer was ignored.
    ASSERT_TRUE(services.finishMenu(2));
    EXPECT_EQ(core->parameter("mode").getIndex(), 0);
    EXPECT_EQ(log.take(), "");
    EXPECT_EQ(numSnapshots(), 1);
}
} // namespace

/*
 * Runs one table of button and modifier combinations through both click checks, making a synthetic
 * mouse event for each. Ctrl and command turn a left click into a popup menu click, while shift
 * and alt leave it plain. The middle button and no button at all count as neither.
 */
#include "framework/ui/widgets/MouseClicks.h"

#include "support/MouseEvents.h"

#include <gtest/gtest.h>

namespace
{
using juce::ModifierKeys;

TEST(MouseClicksTest, PlainAndPopupMenuClicks)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::Component component;
    const auto eventWith = [&](int mods) { return zeltest::makeMouseEvent(component, {{}, mods}); };

    constexpr int left = ModifierKeys::leftButtonModifier;
    constexpr int right = ModifierKeys::rightButtonModifier;
    constexpr int ctrl = ModifierKeys::ctrlModifier;
    // Outside Apple platforms JUCE gives command and ctrl the same flag, so their two rows are the
    // same input there.
    const std::tuple<const char*, int, bool, bool> cases[] = {
        {"left", left, true, false},
        {"shift-left", left | ModifierKeys::shiftModifier, true, false},
        {"alt-left", left | ModifierKeys::altModifier, true, false},
        {"ctrl-left", left | ctrl, false, true},
        {"command-left", left | ModifierKeys::commandModifier, false, true},
        {"right", right, false, true},
        {"ctrl-right", right | ctrl, false, true},
        {"middle", ModifierKeys::middleButtonModifier, false, false},
        {"no button", 0, false, false},
    };
    for (const auto& [what, mods, plain, popup] : cases)
    {
        EXPECT_EQ(kp::isPlainLeftClick(eventWith(mods)), plain) << what;
        EXPECT_EQ(kp::isPopupMenuClick(eventWith(mods)), popup) << what;
    }
}
} // namespace

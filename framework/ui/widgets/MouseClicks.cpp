/*
 * Sorts mouse events by held button and ctrl; left and right held together without ctrl satisfy
 * both tests.
 */
#include "framework/ui/widgets/MouseClicks.h"

namespace kp
{
bool isPlainLeftClick(const juce::MouseEvent& e)
{
    return e.mods.isLeftButtonDown() && !e.mods.isCtrlDown();
}

bool isPopupMenuClick(const juce::MouseEvent& e)
{
    return e.mods.isRightButtonDown() || (e.mods.isLeftButtonDown() && e.mods.isCtrlDown());
}
} // namespace kp

/*
 * Lists the parameter's choices as menu items and turns the chosen item back into an index. The
 * base class calls fillMenu on the click and applyMenuResult once the menu has closed.
 */
#include "framework/ui/binders/ParameterValueMenuCarer.h"

#include "framework/core/parameters/Parameter.h"

namespace kp
{
ParameterValueMenuCarer::ParameterValueMenuCarer(PluginCore& core, const ParameterAddress& address,
                                                 juce::Button& button)
    : ParameterMenuCarerBase(core, address, button)
{
}

void ParameterValueMenuCarer::fillMenu(juce::PopupMenu& menu)
{
    const auto* parameter = findParameter();

    if (parameter == nullptr)
        return;

    const auto current = parameter->getIndex();

    // Ids start at 1 because JUCE reports 0 for a dismissed menu: three choices get ids 1 to 3.
    for (int index = 0; index < parameter->getNumSteps(); ++index)
        menu.addItem(index + 1, parameter->getTextForIndex(index), true, index == current);
}

bool ParameterValueMenuCarer::applyMenuResult(int itemId)
{
    // Looked up again, since the menu closes well after it was filled.
    const auto* parameter = findParameter();

    if (itemId == 0 || parameter == nullptr)
        return false;

    const auto before = parameter->getIndex();
    getCore().setParameterIndex(getAddress(), itemId - 1, true, nullptr);
    // Reads the index back from the parameter, so a set that leaves it as it was counts as no
    // change.
    return parameter->getIndex() != before;
}
} // namespace kp

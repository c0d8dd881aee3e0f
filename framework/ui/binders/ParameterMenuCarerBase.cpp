/*
 * Runs one menu from click to answer. The click has the subclass fill the menu, opens a gesture
 * and shows the menu asynchronously; the answer comes back through menuFinished, which applies it,
 * ends the gesture and makes the undo point.
 */
#include "framework/ui/binders/ParameterMenuCarerBase.h"

#include "framework/ui/platform/UiServices.h"

namespace kp
{
ParameterMenuCarerBase::ParameterMenuCarerBase(PluginCore& core, const ParameterAddress& address,
                                               juce::Button& buttonToCare)
    : SingleParameterWidgetCarer(core, address), button(buttonToCare)
{
    button.addListener(this);
}

ParameterMenuCarerBase::~ParameterMenuCarerBase()
{
    button.removeListener(this);

    // Answers still to come will find no carer, so their gestures must be ended here.
    for (; openMenuGestures > 0; --openMenuGestures)
        getCore().endParameterChangeGesture(getAddress(), true);
}

void ParameterMenuCarerBase::buttonClicked(juce::Button*)
{
    juce::PopupMenu menu;

    if (menuLookAndFeel != nullptr)
        menu.setLookAndFeel(menuLookAndFeel);

    fillMenu(menu);
    getCore().beginParameterChangeGesture(getAddress(), true);
    // Counted before the menu is shown, so that menuFinished finds the gesture however soon the
    // answer comes.
    ++openMenuGestures;

    UiServices::getInstance().showMenuAsync(
        menu, getPopupMenuOptions(),
        [carer = juce::WeakReference<ParameterMenuCarerBase>(this)](int itemId)
        {
            if (carer != nullptr)
                carer->menuFinished(itemId);
        });
}

juce::PopupMenu::Options ParameterMenuCarerBase::getPopupMenuOptions()
{
    return juce::PopupMenu::Options().withTargetComponent(targetComponent);
}

void ParameterMenuCarerBase::menuFinished(int itemId)
{
    // Applied while the gesture is still open, so the change falls inside it; the undo point has
    // to wait until after its end.
    const auto changed = applyMenuResult(itemId);

    if (openMenuGestures > 0)
    {
        --openMenuGestures;
        getCore().endParameterChangeGesture(getAddress(), true);
    }

    if (changed && !isInert())
        makeUndoPoint(getCore(), getAddress());
}
} // namespace kp

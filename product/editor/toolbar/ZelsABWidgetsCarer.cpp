/*
 * Links up to four buttons with the core's A/B slot in both directions. A click goes through
 * buttonClicked to the core, and the core's abSlotChanged comes back to refresh, which sets the
 * toggles without a notification so that it cannot cause another click. Registering does not
 * update the buttons; that takes a refresh.
 */
#include "product/editor/toolbar/ZelsABWidgetsCarer.h"

#include "product/engine/ZelsCore.h"

ZelsABWidgetsCarer::ZelsABWidgetsCarer(const Widgets& widgets)
    : core(*widgets.core), aButton(widgets.aButton), bButton(widgets.bButton),
      abCopyButton(widgets.abCopyButton), baCopyButton(widgets.baCopyButton)
{
    core.addListener(this);

    for (auto* button : getButtons())
        button->addListener(this);
}

ZelsABWidgetsCarer::~ZelsABWidgetsCarer()
{
    auto buttons = getButtons();

    for (int i = buttons.size(); --i >= 0;)
        buttons[i]->removeListener(this);

    core.removeListener(this);
}

void ZelsABWidgetsCarer::refresh()
{
    const auto slotA = core.isAbSlotA();

    if (aButton != nullptr)
        aButton->setToggleState(slotA, juce::dontSendNotification);
    if (bButton != nullptr)
        bButton->setToggleState(!slotA, juce::dontSendNotification);
    if (abCopyButton != nullptr)
        abCopyButton->setVisible(slotA);
    if (baCopyButton != nullptr)
        baCopyButton->setVisible(!slotA);
}

void ZelsABWidgetsCarer::buttonClicked(juce::Button* button)
{
    // Both arrows make the same call, since only the arrow leading away from the active slot is
    // shown. A or B counts only when the click left it on, so a button being switched off selects
    // nothing.
    if (button == abCopyButton || button == baCopyButton)
        core.copyStateToOtherAbSlot();
    else if ((button == aButton || button == bButton) && button->getToggleState())
        core.selectAbSlot(button == aButton, true);
}

juce::Array<juce::Button*> ZelsABWidgetsCarer::getButtons() const
{
    juce::Array<juce::Button*> buttons;

    for (auto* button : {aButton, bButton, abCopyButton, baCopyButton})
        if (button != nullptr)
            buttons.add(button);

    return buttons;
}

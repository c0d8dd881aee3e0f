#include "framework/ui/widgets/ModalState.h"

namespace kp
{
const juce::Identifier modalIdProperty{"kp_modalId"};

void setModalId(juce::Component& window, int id)
{
    window.getProperties().set(modalIdProperty, id);
}

void exitCurrentModalState(int result)
{
    if (auto* modal = juce::ModalComponentManager::getInstance()->getModalComponent(0))
        modal->exitModalState(result);
}

void exitAllModalStates(int result)
{
    auto& manager = *juce::ModalComponentManager::getInstance();

    // Ending a modal state can only shrink the stack, but a component that refuses to leave
    // it would loop forever: stop when the top-most one is still the same.
    for (juce::Component* previous = nullptr; auto* modal = manager.getModalComponent(0);)
    {
        if (modal == previous)
            break;

        previous = modal;
        modal->exitModalState(result);
    }
}

bool isInKeyWindow(const juce::Component& component)
{
    if (component.hasKeyboardFocus(true))
        return true;

    auto* peer = component.getPeer();
    return peer != nullptr && peer->isFocused();
}
} // namespace kp

#include "framework/ui/editor/PluginEditorComponent.h"

#include "framework/core/processor/PluginCore.h"

namespace kp
{
namespace
{
constexpr juce::uint32 backgroundArgb = 0xff000000;

/** Ends the modal state of the topmost modal component with result 0 until none is left. */
void exitAllModalStates()
{
    for (juce::Component* previous = nullptr;;)
    {
        auto* modal = juce::Component::getCurrentlyModalComponent();

        // A component that stays modal after being told to end would loop for ever.
        if (modal == nullptr || modal == previous)
            return;

        modal->exitModalState(0);
        previous = modal;
    }
}
} // namespace

PluginEditorComponent::PluginEditorComponent(PluginCore& core)
    : juce::AudioProcessorEditor(core.getProcessorForCallbacks())
{
    exitAllModalStates();
    content.reset(core.createEditorContent());

    if (content == nullptr)
        return;

    addAndMakeVisible(*content);
    followContentSize();
    content->addComponentListener(this);
}

PluginEditorComponent::~PluginEditorComponent()
{
    if (content != nullptr)
        content->removeComponentListener(this);

    exitAllModalStates();
    content.reset();
}

void PluginEditorComponent::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(backgroundArgb));
}

void PluginEditorComponent::resized()
{
    const auto followingContent = sizeUpdateDepth > 0;
    const juce::ScopedValueSetter<int> depth(sizeUpdateDepth, sizeUpdateDepth + 1);

    if (!followingContent && content != nullptr)
        content->setBounds(content->getLocalArea(this, getLocalBounds()));
}

void PluginEditorComponent::componentMovedOrResized(juce::Component&, bool, bool)
{
    followContentSize();
}

void PluginEditorComponent::followContentSize()
{
    const juce::ScopedValueSetter<int> depth(sizeUpdateDepth, sizeUpdateDepth + 1);
    const auto area = getLocalArea(content.get(), content->getLocalBounds());
    setSize(area.getRight(), area.getBottom());
}
} // namespace kp

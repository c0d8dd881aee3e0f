/*
 * Hosts the content the core makes and ties the two sizes together both ways. A content change
 * resizes the editor through followContentSize, while an outside resize refits the content in
 * resized(); the raised sizeUpdateDepth stops the nested resized() from setting the content's
 * bounds again.
 */
#include "framework/ui/editor/PluginEditorComponent.h"

#include "framework/core/processor/PluginCore.h"
#include "framework/ui/widgets/ModalState.h"

namespace kp
{
namespace
{
constexpr juce::uint32 backgroundArgb = 0xff000000;
} // namespace

PluginEditorComponent::PluginEditorComponent(PluginCore& core)
    : juce::AudioProcessorEditor(core.getProcessorForCallbacks())
{
    exitAllModalStates(0);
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

    exitAllModalStates(0);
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

    // Maps into the content's own coordinates, which undoes its transform: at scale 2 an 800 by
    // 600 editor gives the content 400 by 300.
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

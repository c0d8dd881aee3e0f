#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace kp
{
class PluginCore;

/** The plug-in's editor: shows the component the core makes for it (createEditorContent) and
    keeps its own size equal to the content's, so the content decides the editor's size, a
    scale transform on the content included.

    Opening and closing it ends every modal component with result 0, so that no dialog of an
    earlier editor stays open over it and none outlives it. Message thread only. */
class PluginEditorComponent : public juce::AudioProcessorEditor, public juce::ComponentListener
{
public:
    /** Over the processor the core hands to hosts (the core, or its failed-load placeholder),
        with the content the core makes. */
    explicit PluginEditorComponent(PluginCore& core);
    ~PluginEditorComponent() override;

    /** The content shown; null when the core made none. */
    juce::Component* getContent() const noexcept { return content.get(); }

    void paint(juce::Graphics& g) override;
    /** Fits the content into the editor, unless the editor is following the content. */
    void resized() override;
    /** Takes the content's new size. */
    void componentMovedOrResized(juce::Component& component, bool wasMoved,
                                 bool wasResized) override;

private:
    void followContentSize();

    std::unique_ptr<juce::Component> content;
    /** Above 0 while the editor changes its own size or lays out, so that the two size rules
        do not feed each other. */
    int sizeUpdateDepth = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PluginEditorComponent)
};
} // namespace kp

#pragma once

#include "framework/ui/binders/ParameterSliderCarer.h"

#include <optional>
#include <vector>

namespace kp
{
/** Moves linked slider carers together while a link is active: a bool link parameter is on,
    or exactly the given modifier keys are held.

    When the user moves one linked slider (the moved one), every other linked parameter gets a
    change gesture of its own and follows on each step, computed from its value at the start
    of the move: the same value, the inverted value, the same offset or the mirrored offset,
    limited to 0..1. Followers are set through the core; their carers refresh their sliders
    without notification, so they never feed back into the linker. A move ends at the end of
    the drag, at the first step taken while the link is inactive, or when another linked slider
    starts moving. The linker holds its carers without owning them and must go before them.
    Message thread only. */
class CaredSlidersLinker : public juce::Slider::Listener, public juce::Button::Listener
{
public:
    enum Mode
    {
        sameValue = 0,
        invertedValue = 1,
        sameOffset = 2,
        mirroredOffset = 3
    };

    /** Linked by modifier keys only. */
    CaredSlidersLinker() = default;
    /** Also linked while the bool parameter at that address of the core is on. */
    CaredSlidersLinker(PluginCore& linkCore, const ParameterAddress& linkAddress);
    /** Stops listening to every linked slider. */
    ~CaredSlidersLinker() override;

    void setMode(int newMode) noexcept { mode = newMode; }
    /** The modifier keys that link while held alone; mouse buttons are ignored, none turns
        this off. Build the mask from JUCE's named flags (the command key is Ctrl here). */
    void setModifierKeys(juce::ModifierKeys keys) noexcept;
    /** Links a carer (not owned; at most once). */
    void addSliderCarer(ParameterSliderCarer* carer);

    /** True while the link parameter is on or exactly the modifier keys are held. */
    bool isLinkActive() const;

    void sliderValueChanged(juce::Slider* slider) override;
    void sliderDragStarted(juce::Slider* slider) override;
    void sliderDragEnded(juce::Slider* slider) override;
    void buttonClicked(juce::Button*) override {}

private:
    struct LinkedCarer
    {
        ParameterSliderCarer* carer;
        /** Normalised value at the start of the running move; -1 without one. */
        float startValue;
    };

    void beginLinkedGestures(juce::Slider* moved);
    void endLinkedGestures();
    int findCarerOf(const juce::Slider* slider) const;
    float followerValue(float movedValue, float movedStart, float followerStart) const;
    /** The followers of the running move, each with its start value. */
    template <typename Action> void forEachFollower(Action&& action);

    PluginCore* linkCore = nullptr;
    std::optional<ParameterAddress> linkAddress;
    int modifierKeys = 0;
    std::vector<LinkedCarer> linked;
    int mode = sameValue;
    int movedIndex = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CaredSlidersLinker)
};
} // namespace kp

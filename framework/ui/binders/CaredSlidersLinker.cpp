/*
 * Makes a group of sliders follow whichever one the user moves, while a link parameter is on or a
 * chosen modifier key combination is held. A slider callback starts a linked move, which records
 * every start value and opens a change gesture on each follower; later value changes write the
 * followers' parameters, and the end of the drag closes the gestures. movedIndex names the slider
 * leading the move and is -1 when none is running.
 */
#include "framework/ui/binders/CaredSlidersLinker.h"

#include "framework/core/setup/PluginSetup.h"

namespace kp
{
CaredSlidersLinker::CaredSlidersLinker(PluginCore& core, const ParameterAddress& address)
    : linkCore(&core), linkAddress(address)
{
}

CaredSlidersLinker::~CaredSlidersLinker()
{
    // The carers are held as plain pointers and used here, so they and their sliders must outlive
    // this object.
    for (const auto& entry : linked)
        entry.carer->getSlider().removeListener(this);
}

void CaredSlidersLinker::setModifierKeys(juce::ModifierKeys keys) noexcept
{
    // Mouse buttons are dropped because they are down during a drag and would spoil the comparison
    // in isLinkActive(). Flags of 0 turn the key trigger off.
    modifierKeys = keys.withoutMouseButtons().getRawFlags();
}

void CaredSlidersLinker::addSliderCarer(ParameterSliderCarer* carer)
{
    const auto alreadyLinked = std::any_of(
        linked.begin(), linked.end(), [carer](const auto& entry) { return entry.carer == carer; });

    // A second entry for the same carer would have its parameter written twice per move.
    if (carer == nullptr || alreadyLinked)
        return;

    carer->getSlider().addListener(this);
    linked.push_back({carer, -1.0f});
}

bool CaredSlidersLinker::isLinkActive() const
{
    if (linkCore != nullptr && linkAddress.has_value() && linkAddress->parameterId.isNotEmpty())
        if (auto* setup = linkCore->getSetup();
            setup != nullptr && setup->getParameterBoolValue(*linkAddress))
            return true;

    // The match is exact: with Ctrl chosen, Ctrl+Shift does not link.
    return modifierKeys != 0 &&
           juce::ModifierKeys::currentModifiers.withoutMouseButtons().getRawFlags() == modifierKeys;
}

void CaredSlidersLinker::sliderValueChanged(juce::Slider* slider)
{
    if (!isLinkActive())
    {
        endLinkedGestures();
        return;
    }

    // Followers are refreshed without notification, so a change of another linked slider is
    // the user moving it: its move replaces the running one.
    if (const auto changed = findCarerOf(slider);
        movedIndex >= 0 && changed >= 0 && changed != movedIndex)
        endLinkedGestures();

    // Does nothing if the drag start already began the move. Otherwise, as when the link is
    // switched on in mid-drag, the move starts here from the current parameter values.
    beginLinkedGestures(slider);

    // Still negative when the slider belongs to no linked carer.
    if (movedIndex < 0)
        return;

    const auto& moved = linked[(size_t)movedIndex];
    const auto movedValue = (float)moved.carer->getSlider().getValue();
    const auto movedStart = moved.startValue;

    forEachFollower(
        [&](LinkedCarer& follower)
        {
            follower.carer->getCore().setParameterNormalisedValue(
                follower.carer->getAddress(),
                followerValue(movedValue, movedStart, follower.startValue), true, nullptr);
        });
}

void CaredSlidersLinker::sliderDragStarted(juce::Slider* slider)
{
    if (isLinkActive())
        beginLinkedGestures(slider);
}

void CaredSlidersLinker::sliderDragEnded(juce::Slider*)
{
    endLinkedGestures();
}

void CaredSlidersLinker::beginLinkedGestures(juce::Slider* moved)
{
    if (movedIndex >= 0)
        return;

    const auto found = findCarerOf(moved);

    if (found < 0)
        return;

    movedIndex = found;

    // All start values are taken before any follower is written, so every offset is measured from
    // the same moment.
    for (auto& entry : linked)
    {
        auto* setup = entry.carer->getCore().getSetup();
        entry.startValue =
            setup != nullptr ? setup->getParameterNormalisedValue(entry.carer->getAddress()) : 0.0f;
    }

    forEachFollower(
        [](LinkedCarer& follower) {
            follower.carer->getCore().beginParameterChangeGesture(follower.carer->getAddress(),
                                                                  true);
        });
}

void CaredSlidersLinker::endLinkedGestures()
{
    if (movedIndex < 0)
        return;

    forEachFollower(
        [](LinkedCarer& follower) {
            follower.carer->getCore().endParameterChangeGesture(follower.carer->getAddress(), true);
        });

    // Reset only after the loop above, which needs movedIndex to tell followers from the moved
    // slider.
    for (auto& entry : linked)
        entry.startValue = -1.0f;

    movedIndex = -1;
}

int CaredSlidersLinker::findCarerOf(const juce::Slider* slider) const
{
    for (auto index = (int)linked.size() - 1; index >= 0; --index)
        if (&linked[(size_t)index].carer->getSlider() == slider)
            return index;

    return -1;
}

// With the moved slider going from 0.4 to 0.6 and a follower starting at 0.7, invertedValue gives
// 0.4, sameOffset 0.9, mirroredOffset 0.5, and the default copies 0.6. Offsets count from the
// start values, so a follower held at a limit regains its distance when the slider moves back.
float CaredSlidersLinker::followerValue(float movedValue, float movedStart,
                                        float followerStart) const
{
    float value = movedValue;

    switch (mode)
    {
        case invertedValue:
            value = 1.0f - movedValue;
            break;
        case sameOffset:
            value = followerStart + (movedValue - movedStart);
            break;
        case mirroredOffset:
            value = followerStart - (movedValue - movedStart);
            break;
        default:
            break;
    }

    return juce::jlimit(0.0f, 1.0f, value);
}

// Needs a running move, since movedIndex is used as an index. Entries are compared by address, so
// a second slider for the moved parameter is not treated as a follower.
template <typename Action> void CaredSlidersLinker::forEachFollower(Action&& action)
{
    const auto& movedAddress = linked[(size_t)movedIndex].carer->getAddress();

    for (auto& entry : linked)
        if (entry.carer->getAddress() != movedAddress)
            action(entry);
}
} // namespace kp

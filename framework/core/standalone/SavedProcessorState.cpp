/*
 * Moves a processor's state between a settings file and the running processor. Restoring reads the
 * text, decodes it under a size limit and hands the bytes over; a failure on the way moves the
 * text to a second key. Storing overwrites the first key, so restoring has to come first.
 */
#include "framework/core/standalone/SavedProcessorState.h"

#include "framework/core/processor/FailedAudioProcessor.h"
#include "framework/core/processor/PluginCore.h"
#include "framework/core/util/Base64.h"

#include <new>

namespace kp
{
const juce::String SavedProcessorState::stateKey = "filterState";
const juce::String SavedProcessorState::rejectedStateKey = "filterStateRejected";

namespace
{
bool isPlaceholder(juce::AudioProcessor& processor)
{
    return dynamic_cast<FailedAudioProcessor*>(&processor) != nullptr;
}
} // namespace

juce::Result SavedProcessorState::restoreInto(juce::AudioProcessor& processor)
{
    const auto text = settings.getValue(stateKey);

    if (text.isEmpty() || isPlaceholder(processor))
        return juce::Result::ok();

    auto result = juce::Result::ok();

    try
    {
        result = load(processor, text);
    }
    catch (const std::bad_alloc&)
    {
        result = juce::Result::fail("Not enough memory for the saved state");
    }

    if (result.failed())
    {
        // The copy is written before the original is removed. Later stores write only the other
        // key, so the rejected text stays until another rejection replaces it.
        settings.setValue(rejectedStateKey, text);
        settings.removeValue(stateKey);
    }

    return result;
}

juce::Result SavedProcessorState::load(juce::AudioProcessor& processor, const juce::String& text)
{
    juce::MemoryBlock state;

    if (!sizedBase64DecodeInto(state, text, maxStateBytes))
        return juce::Result::fail("The saved state is damaged or too large");

    // The text "0." is valid and decodes to no bytes; it counts as success and stays stored.
    if (state.isEmpty())
        return juce::Result::ok();

    // A PluginCore can refuse the state, which sets the text aside; the plain JUCE call below
    // reports nothing and so counts as success.
    if (auto* core = dynamic_cast<PluginCore*>(&processor))
        return core->setState(state.getData(), (int)state.getSize(), PluginCore::hostStateMode);

    processor.setStateInformation(state.getData(), (int)state.getSize());
    return juce::Result::ok();
}

void SavedProcessorState::storeFrom(juce::AudioProcessor& processor)
{
    if (isPlaceholder(processor))
        return;

    juce::MemoryBlock state;
    processor.getStateInformation(state);

    if (!state.isEmpty())
        settings.setValue(stateKey, state.toBase64Encoding());
}
} // namespace kp

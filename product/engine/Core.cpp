/*
 * Puts the product's choices on top of ZelsCore: fixed bus and host settings, a list of parameters
 * opened to host automation, and the editor or an error label in its place. The constructor adds
 * one automation object per listed id, after the base class has prepared the start-up state. The
 * two layout methods work from the same three mono and stereo combinations, one to accept a layout
 * and the other to give it an AAX id.
 */
#include "product/engine/Core.h"

#include "framework/core/resources/PluginResources.h"
#include "product/editor/Editor.h"
#include "product/engine/ZelsCoreAutomation.h"

namespace
{
constexpr int maxChannelsPerBus = 2;
} // namespace

kp::PluginCore::Settings Core::createSettings()
{
    return kp::PluginCore::Settings()
        .withBeatPositionForwarding(false)
        .withUndoPointOnGestureEnd(false)
        .withEngineLatencyReporting(true)
        .withBusesProperties(juce::AudioProcessor::BusesProperties()
                                 .withInput("Input", juce::AudioChannelSet::stereo(), true)
                                 .withOutput("Output", juce::AudioChannelSet::stereo(), true));
}

const juce::String Core::graphicResourcesErrorText =
    "Error loading graphic resources.\n\nTo fix the issue, please re-install\n" ZEL_PRODUCT_NAME
    " ver. " ZEL_PRODUCT_VERSION;

// Follows the host index order of the catalog and leaves out the two link switches. Moving an
// entry changes the order in which hosts see the parameters.
const juce::StringArray Core::automatedParameterIds{
    "power",       "in_level",    "mix",           "out_level",    "time_unsynced",
    "time_synced", "time_sync",   "swell_top",     "selector_top", "play1top",
    "play2top",    "play3top",    "play4top",      "rec1top",      "rec2top",
    "rec3top",     "rec4top",     "2nd_time_mult", "swell_bottom", "selector_bottom",
    "play1bottom", "play2bottom", "play3bottom",   "play4bottom",  "rec1bottom",
    "rec2bottom",  "rec3bottom",  "rec4bottom",    "tone",         "stereo_mode",
    "wow",         "eq_power",    "eq1_gain",      "eq1_freq",     "eq1_q",
    "eq2_gain",    "eq2_freq",    "eq2_q",         "stereo_show",  "noise"};

// The false makes the base class start from the initial state file instead of the first database
// preset.
Core::Core() : ZelsCore(createSettings(), false)
{
    // The base constructor stops on the same check, so no start-up state has been prepared at this
    // point.
    if (!kp::PluginResources::isInstanceInitialised())
        return;

    for (const auto& id : automatedParameterIds)
        addAutomation(new Automation(*this, kp::ParameterAddress(id)));
}

juce::Component* Core::createEditorContent()
{
    if (!Editor::checkAssets())
        return createErrorLabel(graphicResourcesErrorText);

    return new Editor(this);
}

bool Core::isBusesLayoutSupported(const BusesLayout& layout) const
{
    if (layout.outputBuses.isEmpty())
        return false;

    // Looks at the buses beyond the first too, which the comparison below ignores.
    for (const auto* buses : {&layout.inputBuses, &layout.outputBuses})
        for (const auto& bus : *buses)
            if (bus.size() > maxChannelsPerBus)
                return false;

    // A layout without an input bus counts as 0 inputs, matches none of the pairs and is refused,
    // as is stereo to mono.
    const auto numInputs = layout.inputBuses.isEmpty() ? 0 : layout.inputBuses[0].size();
    const auto numOutputs = layout.outputBuses[0].size();

    return (numInputs == 1 && numOutputs == 1) || (numInputs == 2 && numOutputs == 2) ||
           (numInputs == 1 && numOutputs == 2);
}

juce::int32 Core::getAAXPluginIDForMainBusConfig(const juce::AudioChannelSet& mainInputLayout,
                                                 const juce::AudioChannelSet& mainOutputLayout,
                                                 bool idForAudioSuite) const
{
    const auto numInputs = mainInputLayout.size(), numOutputs = mainOutputLayout.size();
    const char* layoutCode = nullptr;

    if (numInputs == 1 && numOutputs == 1)
        layoutCode = "aa";
    else if (numInputs == 1 && numOutputs == 2)
        layoutCode = "ab";
    else if (numInputs == 2 && numOutputs == 2)
        layoutCode = "ac";

    if (layoutCode == nullptr)
        return ZelsCore::getAAXPluginIDForMainBusConfig(mainInputLayout, mainOutputLayout,
                                                        idForAudioSuite);

    // Exactly four characters with no terminator, the first one in the highest byte. Stereo to
    // stereo outside AudioSuite gives "jcac", which is 0x6a636163.
    const char code[] = {'j', idForAudioSuite ? 'y' : 'c', layoutCode[0], layoutCode[1]};
    return (juce::int32)juce::ByteOrder::bigEndianInt(code);
}

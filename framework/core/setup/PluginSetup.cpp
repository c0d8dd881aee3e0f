/*
 * Links the parameters a subclass holds to its DSP engine and keeps the state around them.
 * Parameter access goes through the virtual findParameter, and a missing parameter gives a neutral
 * result instead of an error. A parameter change runs from parameterChanged through
 * syncParameterToEngine to the engine. The setters for tempo, bus layout and side-chain maximum
 * only store their value; prepareEngine is the step that hands layout, rate and side-chain count
 * to the engine.
 */
#include "framework/core/setup/PluginSetup.h"

#include "framework/core/parameters/EngineBoolParameter.h"
#include "framework/core/parameters/EngineContinuousParameter.h"
#include "framework/core/parameters/EngineDiscreteParameter.h"
#include "framework/core/parameters/EngineListParameter.h"

namespace kp
{
namespace
{
constexpr float unknownSampleRateHz = 44100.0f;
// The rates audio devices open: an engine prepared for another rate than it runs at would
// play every time too early or too late.
constexpr float lowestSampleRateHz = 8000.0f;
constexpr float highestSampleRateHz = 768000.0f;

int numChannelsOfBus(const juce::Array<juce::AudioChannelSet>& buses, int busIndex)
{
    // A bus that the layout does not have counts as 0 channels, so callers can ask for the second
    // input bus without checking for it.
    return busIndex < buses.size() ? buses.getReference(busIndex).size() : 0;
}

bool replaceIfDifferent(juce::String& text, const juce::String& newText)
{
    if (text == newText)
        return false;

    text = newText;
    return true;
}
} // namespace

void PluginSetup::Engine::setBeatPosition(double) {}

PluginSetup::PluginSetup() = default;

PluginSetup::~PluginSetup() = default;

bool PluginSetup::isSpilloverFinished(float)
{
    // By default there is no tail: the first time it is asked, the setup reports that it is done.
    // A subclass with a tail overrides this.
    return true;
}

void PluginSetup::spilloverStarted() {}

int PluginSetup::parameterChanged(const ParameterAddress& address, int changeFlags)
{
    // The virtual call lets a subclass change what is sent without overriding this method too.
    syncParameterToEngine(address);
    return changeFlags;
}

void PluginSetup::syncParameterToEngine(const ParameterAddress& address)
{
    auto* parameter = findParameter(address);
    auto* engine = getEngine();

    if (parameter == nullptr || engine == nullptr)
        return;

    switch (parameter->getType())
    {
        case EngineContinuousParameter::typeId:
        case EngineDiscreteParameter::typeId:
        case EngineListParameter::typeId:
            // All three types send the plain value, not the normalised one, and address the engine
            // by its own index rather than by host index.
            engine->setParameter(address, parameter->getEngineIndex(), parameter->getValue());
            break;

        case EngineBoolParameter::typeId:
            engine->setParameter(address, parameter->getEngineIndex(),
                                 parameter->getBoolValue() ? 1.0f : 0.0f);
            break;

        default:
            break; // the plain classes live only in the state
    }
}

void PluginSetup::prepareEngine()
{
    auto* engine = getEngine();

    if (engine == nullptr)
        return;

    // Exactly 0 means unknown and gives 44100. Other rates are clamped: 4000 becomes 8000, and
    // 1000000 becomes 768000.
    const auto rate = sampleRate == 0.0f
                          ? unknownSampleRateHz
                          : juce::jlimit(lowestSampleRateHz, highestSampleRateHz, sampleRate);

    engine->prepare(numChannelsOfBus(layout.inputBuses, 0), numChannelsOfBus(layout.outputBuses, 0),
                    rate);
    // With a maximum of 2, a mono side-chain bus gives 1 and a six-channel bus gives 2. The
    // maximum starts at 0, which keeps the side-chain off whatever the layout has.
    engine->setSidechainChannels(
        juce::jmin(maximumSidechainChannels, numChannelsOfBus(layout.inputBuses, 1)));
}

bool PluginSetup::getParameterBoolValue(const ParameterAddress& address)
{
    auto* parameter = findParameter(address);
    return parameter != nullptr && parameter->getBoolValue();
}

int PluginSetup::getParameterIndex(const ParameterAddress& address)
{
    auto* parameter = findParameter(address);
    return parameter != nullptr ? parameter->getIndex() : 0;
}

float PluginSetup::getParameterNormalisedValue(const ParameterAddress& address)
{
    auto* parameter = findParameter(address);
    return parameter != nullptr ? parameter->getNormalisedValue() : 0.0f;
}

float PluginSetup::getParameterDefaultNormalisedValue(const ParameterAddress& address)
{
    auto* parameter = findParameter(address);
    return parameter != nullptr ? parameter->getDefaultNormalisedValue() : 0.0f;
}

const juce::String& PluginSetup::getParameterName(const ParameterAddress& address)
{
    // The name is returned by reference, so the empty fallback must be static to outlive the call.
    static const juce::String noName;
    auto* parameter = findParameter(address);
    return parameter != nullptr ? parameter->getName() : noName;
}

bool PluginSetup::setSourceBankName(const juce::String& name)
{
    return replaceIfDifferent(sourceBankName, name);
}

bool PluginSetup::setSourcePresetName(const juce::String& name)
{
    return replaceIfDifferent(sourcePresetName, name);
}

bool PluginSetup::setSourcePresetId(const juce::String& id)
{
    return replaceIfDifferent(sourcePresetId, id);
}

bool PluginSetup::setSetupBpm(float bpm)
{
    // NaN compares unequal to everything, so without the finite check it would be stored and every
    // later call would report a change.
    if (!std::isfinite(bpm) || bpm == setupBpm)
        return false;

    setupBpm = bpm;
    return true;
}

void PluginSetup::setMaximumSidechainChannels(int numChannels) noexcept
{
    maximumSidechainChannels = numChannels;
}

void PluginSetup::requestSidechainUpdate() noexcept
{
    // Requests are not counted: several made before the next take are answered as one.
    sidechainUpdateRequested.store(true);
}

bool PluginSetup::takeSidechainUpdateRequest() noexcept
{
    // Reading and clearing in one atomic step means a request from another thread cannot fall
    // between the two and be lost.
    return sidechainUpdateRequested.exchange(false);
}

void PluginSetup::setBusesLayout(const juce::AudioProcessor::BusesLayout& newLayout)
{
    layout = newLayout;
}

void PluginSetup::setSpilling(bool isNowSpilling) noexcept
{
    // Relaxed order publishes the flag alone; a reader that sees it set may not rely on other data
    // written before it.
    spilling.store(isNowSpilling, std::memory_order_relaxed);
}

juce::int64 PluginSetup::getProcessedSamples() const noexcept
{
    return processedSamples.load(std::memory_order_relaxed);
}

void PluginSetup::addProcessedSamples(int numSamples) noexcept
{
    processedSamples.fetch_add(numSamples, std::memory_order_relaxed);
}
} // namespace kp

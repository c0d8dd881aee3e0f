#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace kp
{
/** Checks the host-visible parameters of a freshly created processor: defaults and initial
    values lie in 0..1 and agree, and not too many parameters share one value. */
class PluginProcessorBehaviourTest : public juce::UnitTest
{
public:
    /** Builds processors with createPluginFilter. */
    PluginProcessorBehaviourTest();

    /** Builds processors with the given factory (tests); the test owns what it returns. */
    explicit PluginProcessorBehaviourTest(std::function<juce::AudioProcessor*()> factory);

    void runTest() override;

    /** How many automatable parameters may share one value before the test complains. */
    static int getSharedValueLimit(int numAutomatable) noexcept;

private:
    void expectFewShareEachValue(const std::map<float, int>& counts, int numAutomatable,
                                 const char* logFormat, const char* failureFormat);

    std::function<juce::AudioProcessor*()> createProcessor;
};
} // namespace kp

#pragma once

#include "framework/presets/PresetManager.h"

namespace kp
{
/** Makes the "parameter" values of an imported state safe: a "user_value" that is not a finite
    number becomes the parameter's default, one outside the range is clamped to it. Parameters
    are matched by their "name" attribute (the parameter id); others are left alone. Content that
    is not binary XML is left as it is (loading refuses it later). Thread-safe after construction.
 */
class ParameterRangeClamp : public PresetManager::ContentSanitiser
{
public:
    /** Plain values in the parameter's own unit. */
    struct Range
    {
        double minimum = 0.0;
        double maximum = 1.0;
        double defaultValue = 0.0;
    };

    explicit ParameterRangeClamp(std::map<juce::String, Range> rangesById);

    void sanitise(juce::MemoryBlock& content) override;

    /** Clamps every known parameter below state; true when any value changed. */
    bool clamp(juce::XmlElement& state) const;

private:
    std::map<juce::String, Range> ranges;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ParameterRangeClamp)
};
} // namespace kp

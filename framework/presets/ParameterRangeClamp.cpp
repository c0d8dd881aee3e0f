/*
 * Unpacks a binary XML state, corrects the parameter values in its element tree and packs it
 * again. sanitise() rewrites the content only when clamp() reports a change, so a state in order
 * keeps its exact bytes. clamp() descends recursively and looks each parameter up in the ranges
 * given at construction.
 */
#include "framework/presets/ParameterRangeClamp.h"

#include "framework/presets/BinaryXml.h"

#include <cmath>
#include <cstdlib>

namespace kp
{
namespace
{
constexpr const char* parameterTag = "parameter";
constexpr const char* idAttribute = "name";
constexpr const char* valueAttribute = "user_value";

/** The text as a finite number, or nothing. */
std::optional<double> readFiniteNumber(const juce::String& text)
{
    const auto utf8 = text.trim().toStdString();
    char* end = nullptr;
    const auto value = std::strtod(utf8.c_str(), &end);

    // strtod() must have used the whole text, so "12abc" is refused rather than read as 12; "nan"
    // and "inf" do parse and fail the finite test.
    if (utf8.empty() || end != utf8.c_str() + utf8.size() || !std::isfinite(value))
        return std::nullopt;

    return value;
}
} // namespace

ParameterRangeClamp::ParameterRangeClamp(std::map<juce::String, Range> rangesById)
    : ranges(std::move(rangesById))
{
}

void ParameterRangeClamp::sanitise(juce::MemoryBlock& content)
{
    if (auto state = BinaryXml::decode(content))
        if (clamp(*state))
            content = BinaryXml::encode(*state);
}

bool ParameterRangeClamp::clamp(juce::XmlElement& state) const
{
    bool changed = false;

    for (auto* child : state.getChildIterator())
    {
        // The recursive call stands first so that it runs even when changed is already true; the
        // other way round, later subtrees would be skipped.
        changed = clamp(*child) || changed;

        if (!child->hasTagName(parameterTag))
            continue;

        const auto found = ranges.find(child->getStringAttribute(idAttribute));

        if (found == ranges.end() || !child->hasAttribute(valueAttribute))
            continue;

        const auto& range = found->second;
        const auto value = readFiniteNumber(child->getStringAttribute(valueAttribute));
        // With a range of 0 to 1, "1.5" becomes 1, "0.4" stays and "abc" becomes the default.
        const auto safe = value.has_value() ? juce::jlimit(range.minimum, range.maximum, *value)
                                            : range.defaultValue;

        if (!value.has_value() || safe != *value)
        {
            child->setAttribute(valueAttribute, safe);
            changed = true;
        }
    }

    return changed;
}
} // namespace kp

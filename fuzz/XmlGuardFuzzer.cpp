// XML text from outside (exchange files, clipboard text, settings, archive entries) through
// the guard; whatever it lets through must be written back and read again unchanged.
#include "FuzzSupport.h"

#include "framework/presets/XmlTextGuard.h"

namespace
{
int depthOf(const juce::XmlElement& element)
{
    int deepest = 0;

    for (auto* child : element.getChildIterator())
        deepest = juce::jmax(deepest, depthOf(*child));

    return deepest + 1;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto result = juce::Result::ok();
    const auto element = kp::XmlTextGuard::parse(data, size, result);
    zelfuzz::require((element != nullptr) == result.wasOk());

    if (element == nullptr)
        return 0;

    zelfuzz::require(depthOf(*element) <= kp::XmlTextGuard::maxNestingDepth);

    for (const auto& format :
         {juce::XmlElement::TextFormat().singleLine(), juce::XmlElement::TextFormat()})
    {
        const auto again = kp::XmlTextGuard::parse(element->toString(format), result);
        zelfuzz::require(again != nullptr && again->isEquivalentTo(element.get(), false));
    }

    return 0;
}

#pragma once

#include <juce_core/juce_core.h>

namespace kp
{
/** Decides whether an SVG document may be handed to JUCE's drawing parser. That parser follows
    <use> links without a depth limit (a link to itself never ends), decodes embedded pictures
    without size checks and casts coordinates to int without a range check, so a damaged
    document could hang, exhaust memory or overflow. Accepted: the plain shapes, groups,
    gradients and descriptions, with every coordinate the document can reach bounded. */
class VectorDrawingCheck
{
public:
    /** Largest coordinate, after every scaling, that a document may reach. */
    static constexpr double maxExtent = 1.0e7;

    static juce::Result check(const juce::XmlElement& document);

private:
    VectorDrawingCheck() = delete;
};
} // namespace kp

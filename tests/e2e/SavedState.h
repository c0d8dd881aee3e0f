#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace zeltest
{
/** Reading and writing the program's saved settings ("standalone.xml") and the effect state
    they hold. */
namespace savedstate
{
/** The parameter element of a state with the given id, anywhere in it. */
juce::XmlElement* findParameter(juce::XmlElement& xml, const juce::String& id);

/** The state saved as "filterState"; none when it does not decode. */
std::unique_ptr<juce::XmlElement> decodeState(const juce::String& base64);

std::unique_ptr<juce::PropertiesFile> openSettings(const juce::File& file);
} // namespace savedstate
} // namespace zeltest

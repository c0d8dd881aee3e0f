/*
 * Finds, decodes and opens what the program saved: openSettings() gives the file, decodeState()
 * turns its text into a tree, and findParameter() returns a pointer into that tree, valid only
 * while the tree lives.
 */
#include "SavedState.h"

#include "framework/presets/BinaryXml.h"

namespace zeltest::savedstate
{
juce::XmlElement* findParameter(juce::XmlElement& xml, const juce::String& id)
{
    // An element with the right name but no "user_value" is passed over and its children are
    // searched.
    if (xml.getStringAttribute("name") == id && xml.hasAttribute("user_value"))
        return &xml;

    for (auto* child : xml.getChildIterator())
        if (auto* found = findParameter(*child, id))
            return found;

    return nullptr;
}

std::unique_ptr<juce::XmlElement> decodeState(const juce::String& base64)
{
    juce::MemoryBlock block;
    if (!block.fromBase64Encoding(base64) || block.isEmpty())
        return nullptr;
    return kp::BinaryXml::decode(block);
}

std::unique_ptr<juce::PropertiesFile> openSettings(const juce::File& file)
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    // A negative delay turns timed saving off: changes reach the file at save() or at destruction.
    options.millisecondsBeforeSaving = -1;
    return std::make_unique<juce::PropertiesFile>(file, options);
}
} // namespace zeltest::savedstate

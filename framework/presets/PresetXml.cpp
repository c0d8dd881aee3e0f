/*
 * Turns presets into "preset" XML elements and back, and checks "preset" and "bank" elements
 * before their values are used. Writing puts the content in as Base64, or as a child element when
 * inlining is asked for and works; reading accepts both forms. The checks report failure as a
 * Result, while the readers return an empty optional, so a caller checks an element first and
 * reads it afterwards.
 */
#include "framework/presets/PresetXml.h"

#include "framework/core/util/Base64.h"
#include "framework/presets/BinaryXml.h"

namespace kp
{
namespace
{
// Tests run in the order tag, version, required attributes, name length, and the first failure is
// the one reported. An attribute that is present but empty passes as present.
juce::Result checkCommon(const juce::XmlElement& element, const char* tag,
                         std::initializer_list<const char*> required)
{
    if (!element.getTagName().equalsIgnoreCase(tag))
        return juce::Result::fail("The element is not a " + juce::String(tag));

    // A missing version reads as 0 and passes, so only a number above the manager's own version is
    // refused.
    if (element.getIntAttribute(PresetXml::formatVersionAttribute, 0) >
        PresetManager::managerFormatVersion)
        return juce::Result::fail("The " + juce::String(tag) + " was written by a newer version");

    for (const auto* attribute : required)
        if (!element.hasAttribute(attribute))
            return juce::Result::fail("The " + juce::String(tag) + " has no attribute \"" +
                                      attribute + "\"");

    if (element.getStringAttribute(PresetXml::nameAttribute).length() >
        PresetManager::maxImportNameLength)
        return juce::Result::fail("The " + juce::String(tag) + " name is longer than " +
                                  juce::String(PresetManager::maxImportNameLength) + " characters");

    return juce::Result::ok();
}
} // namespace

std::unique_ptr<juce::XmlElement> PresetXml::fromPresetData(const PresetManager::PresetData& data,
                                                            bool inlineXml)
{
    auto element = std::make_unique<juce::XmlElement>(presetTag);
    element->setAttribute(formatVersionAttribute, PresetManager::managerFormatVersion);
    element->setAttribute(nameAttribute, data.name);
    element->setAttribute(flagAttribute, data.flag);
    element->setAttribute(productNameAttribute, data.productName);

    if (inlineXml)
    {
        // Content that does not decode falls through to the Base64 form below, so the bytes are
        // still written.
        if (auto state = BinaryXml::decode(data.content))
        {
            // The parent element takes ownership of the child, hence release().
            element->addChildElement(state.release());
            return element;
        }
    }

    element->setAttribute(contentAttribute, encodeContent(data.content));
    return element;
}

juce::Result PresetXml::checkPresetElement(const juce::XmlElement& element)
{
    return checkCommon(element, presetTag, {nameAttribute, flagAttribute, productNameAttribute});
}

juce::Result PresetXml::checkBankElement(const juce::XmlElement& element)
{
    return checkCommon(element, bankTag, {nameAttribute, productNameAttribute});
}

juce::Result PresetXml::checkBankSlotIndices(const juce::XmlElement& bank)
{
    for (const auto* child : bank.getChildIterator())
    {
        if (!child->getTagName().equalsIgnoreCase(presetTag))
            continue;

        // A child without a readable index counts as 0 here, and a negative one arrives as -1, so
        // both pass.
        if (readSlotIndex(*child).value_or(0) > PresetManager::maxImportSlotIndex)
            return juce::Result::fail("The bank uses a slot index above " +
                                      juce::String(PresetManager::maxImportSlotIndex));
    }

    return juce::Result::ok();
}

std::optional<PresetManager::PresetData> PresetXml::readPresetData(const juce::XmlElement& element)
{
    PresetManager::PresetData data;
    data.name = element.getStringAttribute(nameAttribute);
    data.flag = element.getStringAttribute(flagAttribute).getIntValue();
    data.productName = element.getStringAttribute(productNameAttribute);

    // The attribute wins when an element has both forms. With neither, the preset is still
    // returned, without any content read.
    if (element.hasAttribute(contentAttribute))
    {
        if (!decodeContent(element.getStringAttribute(contentAttribute), data.content))
            return std::nullopt;
    }
    else if (const auto* state = element.getFirstChildElement())
    {
        data.content = BinaryXml::encode(*state);
    }

    return data;
}

std::optional<int> PresetXml::readSlotIndex(const juce::XmlElement& presetElement)
{
    if (!presetElement.hasAttribute(indexAttribute))
        return std::nullopt;

    auto digits = presetElement.getStringAttribute(indexAttribute).trim();
    const auto negative = digits.startsWithChar('-');

    if (negative)
        digits = digits.substring(1);

    if (digits.isEmpty() || !digits.containsOnly("0123456789"))
        return std::nullopt;

    // The digits after the sign are not evaluated, so "-0" gives -1 as well.
    if (negative)
        return -1;

    // Leading zeros must go before the length test: "0000000012" has ten digits but means 12.
    // "000" becomes empty and reads as 0.
    digits = digits.trimCharactersAtStart("0");

    // Longer than the bound's digits: above it, whatever the number is.
    if (digits.length() > 9)
        return PresetManager::maxImportSlotIndex + 1;

    // At most nine digits remain, which fit an int; the bound plus one is formed in 64 bits so
    // that it cannot overflow.
    return (int)juce::jmin(digits.getLargeIntValue(),
                           (juce::int64)PresetManager::maxImportSlotIndex + 1);
}

juce::String PresetXml::encodeContent(const juce::MemoryBlock& bytes)
{
    return base64Encode(bytes);
}

bool PresetXml::decodeContent(const juce::String& text, juce::MemoryBlock& out)
{
    // The output is emptied first, so text refused by the checks below leaves no old bytes behind.
    out.reset();
    // Takes everything from the first "=" on: "QQ==" gives "==" and passes, while "QQ=A" gives
    // "=A" and is refused.
    const auto padding = text.fromFirstOccurrenceOf("=", true, false);

    if (text.length() % 4 != 0 || !padding.containsOnly("=") || padding.length() > 2)
        return false;

    return base64DecodeInto(out, text);
}
} // namespace kp

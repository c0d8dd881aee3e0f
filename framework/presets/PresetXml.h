#pragma once

#include "framework/presets/PresetManager.h"

namespace kp
{
/** The exchange elements "preset" and "bank" without a database: building an element from
    preset data, the structural checks, and reading the values back. PresetManager adds the
    hooks and the product-name rules. Thread-safe (no state). */
class PresetXml
{
public:
    static constexpr const char* presetTag = "preset";
    static constexpr const char* bankTag = "bank";
    static constexpr const char* formatVersionAttribute = "manager_format_version";
    static constexpr const char* nameAttribute = "name";
    static constexpr const char* flagAttribute = "flag";
    static constexpr const char* productNameAttribute = "product_name";
    static constexpr const char* contentAttribute = "content";
    static constexpr const char* indexAttribute = "index";
    static constexpr const char* createdWithAttribute = "created_with";
    static constexpr const char* allowConditionAttribute = "allow_condition";

    /** "preset" with format version, name, flag, product name, and the content as Base64 (or,
        with inlineXml and content that decodes as binary XML, as the only child element). */
    static std::unique_ptr<juce::XmlElement> fromPresetData(const PresetManager::PresetData&,
                                                            bool inlineXml);

    /** Format version below 2, the tag (ignoring case), the required attributes, and names no
        longer than PresetManager::maxImportNameLength. */
    static juce::Result checkPresetElement(const juce::XmlElement&);
    static juce::Result checkBankElement(const juce::XmlElement&);
    /** Fails when a child preset's slot index exceeds PresetManager::maxImportSlotIndex. */
    static juce::Result checkBankSlotIndices(const juce::XmlElement&);

    /** Name, flag, product name and content of a checked element; nothing when its "content"
        is not valid Base64. */
    static std::optional<PresetManager::PresetData> readPresetData(const juce::XmlElement&);

    /** The child's "index" as a number: nothing when absent or not a decimal integer, -1 when
        negative, maxImportSlotIndex + 1 for anything above the bound. */
    static std::optional<int> readSlotIndex(const juce::XmlElement& presetElement);

    static juce::String encodeContent(const juce::MemoryBlock&);
    /** False when the text is not valid padded Base64. */
    static bool decodeContent(const juce::String& text, juce::MemoryBlock& out);

private:
    PresetXml() = delete;
};
} // namespace kp

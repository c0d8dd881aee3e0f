// PresetManager: building, checking and importing the exchange elements "preset" and "bank".
#include "framework/presets/PresetManager.h"

#include "framework/presets/PresetXml.h"

namespace kp
{
std::unique_ptr<juce::XmlElement> PresetManager::presetDataToXml(const PresetData& data,
                                                                 bool inlineXml)
{
    return PresetXml::fromPresetData(data, inlineXml);
}

// Null covers an unknown id, a slot without content and content that can't be read; createBankXml
// leaves out such slots.
std::unique_ptr<juce::XmlElement> PresetManager::createPresetXmlById(juce::int64 presetId,
                                                                     bool inlineXml) const
{
    const juce::ScopedReadLock sl(lock);
    const auto found = presetMap.find(presetId);

    if (found == presetMap.end() || found->second.contentId <= 0)
        return {};

    // The content starts empty and is filled by the read below. The product name is this manager's
    // own, which lets parsePresetXml accept the element without conversion.
    PresetData data{found->second.name, found->second.flag, {}, productName};

    if (!readPresetContentById(presetId, data.content))
        return {};

    return presetDataToXml(data, inlineXml);
}

std::unique_ptr<juce::XmlElement> PresetManager::createPresetXml(int bank, int preset,
                                                                 bool inlineXml) const
{
    const juce::ScopedReadLock sl(lock);

    if (connection == nullptr)
        return {};

    return createPresetXmlById(slotPresetId(bank, preset), inlineXml);
}

std::unique_ptr<juce::XmlElement> PresetManager::createBankXml(juce::int64 bankId,
                                                               bool inlineXml) const
{
    const juce::ScopedReadLock sl(lock);
    const auto found = bankMap.find(bankId);

    if (connection == nullptr || found == bankMap.end())
        return {};

    // A reference into bankMap, valid because the read lock is held until the element is complete.
    const auto& entry = found->second;
    auto element = std::make_unique<juce::XmlElement>(PresetXml::bankTag);
    element->setAttribute(PresetXml::formatVersionAttribute, managerFormatVersion);
    element->setAttribute(PresetXml::nameAttribute, entry.name);
    element->setAttribute(PresetXml::productNameAttribute, productName);
    element->setAttribute(PresetXml::createdWithAttribute, entry.createdWithVersionCode);
    element->setAttribute(PresetXml::allowConditionAttribute, entry.allowCondition);

    // Empty slots get no child, and the index attribute keeps the gaps: with slots 0 and 3 filled,
    // the bank has two children marked 0 and 3, and parseBankXml puts them back there.
    for (int slot = 0; slot < entry.presetIds.size(); ++slot)
    {
        if (auto preset = createPresetXmlById(entry.presetIds.getUnchecked(slot), inlineXml))
        {
            preset->setAttribute(PresetXml::indexAttribute, slot);
            // The parent element takes ownership, hence the release().
            element->addChildElement(preset.release());
        }
    }

    return element;
}

// The converter still belongs to contentConverters, so callers mustn't delete it. Null means that
// none is registered for that product.
PresetManager::ContentConverter*
PresetManager::findContentConverter(const juce::String& foreignProductName) const
{
    const auto found = contentConverters.find(foreignProductName);
    return found != contentConverters.end() ? found->second.get() : nullptr;
}

// Changes the element in place, but only after the conversion has succeeded; on failure it's left
// as it was.
bool PresetManager::convertForeignPreset(juce::XmlElement& preset) const
{
    auto* converter =
        findContentConverter(preset.getStringAttribute(PresetXml::productNameAttribute));

    if (converter == nullptr)
        return false;

    juce::MemoryBlock content;
    PresetXml::decodeContent(preset.getStringAttribute(PresetXml::contentAttribute), content);
    const auto converted = converter->convert(content);

    if (!converted.has_value())
        return false;

    // Name and content change together, so that later checks see a preset of this product whose
    // content matches its name.
    preset.setAttribute(PresetXml::productNameAttribute, productName);
    preset.setAttribute(PresetXml::contentAttribute, PresetXml::encodeContent(*converted));
    return true;
}

// Takes ownership and returns an element of this product in checked form, or null if any stage
// refuses it. The order matters: an old layout is upgraded before its structure is checked, and
// only a checked element is converted.
std::unique_ptr<juce::XmlElement>
PresetManager::upgradePresetXml(std::unique_ptr<juce::XmlElement> xml,
                                const juce::String& sourceName)
{
    const juce::ScopedWriteLock sl(lock);

    if (xml == nullptr)
        return {};

    if (xmlUpgrader != nullptr)
    {
        const auto check = xmlUpgrader->checkPresetXml(*this, *xml, sourceName);

        // An element that carries a format version is never upgraded, whatever the upgrader
        // reports. The result replaces the old element, which is freed by the assignment.
        if (check.needsUpgrade && !xml->hasAttribute(PresetXml::formatVersionAttribute))
            if ((xml = xmlUpgrader->upgradePresetXml(*xml, sourceName, check.value)) == nullptr)
                return {};
    }

    if (PresetXml::checkPresetElement(*xml).failed())
        return {};

    if (xml->getStringAttribute(PresetXml::productNameAttribute) != productName &&
        !convertForeignPreset(*xml))
        return {};

    return xml;
}

std::optional<PresetManager::PresetData>
PresetManager::parsePresetXml(std::unique_ptr<juce::XmlElement> xml, const juce::String& sourceName)
{
    const juce::ScopedWriteLock sl(lock);
    xml = upgradePresetXml(std::move(xml), sourceName);

    if (xml == nullptr)
        return std::nullopt;

    auto data = PresetXml::readPresetData(*xml);

    if (!data.has_value() || data->productName != productName)
        return std::nullopt;

    // Comes last, so the sanitiser works on decoded content that has already been upgraded and
    // converted.
    if (contentSanitiser != nullptr)
        contentSanitiser->sanitise(data->content);

    return data;
}

std::unique_ptr<juce::XmlElement>
PresetManager::upgradeBankXml(std::unique_ptr<juce::XmlElement> xml, const juce::String& sourceName,
                              bool notify)
{
    const juce::ScopedWriteLock sl(lock);

    if (xml == nullptr)
        return {};

    if (xmlUpgrader != nullptr)
    {
        const auto check = xmlUpgrader->checkBankXml(*this, *xml, sourceName, notify);

        if (check.needsUpgrade && !xml->hasAttribute(PresetXml::formatVersionAttribute))
            if ((xml = xmlUpgrader->upgradeBankXml(*xml, sourceName, check.value)) == nullptr)
                return {};
    }

    if (PresetXml::checkBankElement(*xml).failed())
        return {};

    const auto bankProductName = xml->getStringAttribute(PresetXml::productNameAttribute);

    if (bankProductName != productName)
    {
        // Tested ahead of the loop so that a foreign bank without any presets is also refused when
        // its product has no converter.
        if (findContentConverter(bankProductName) == nullptr)
            return {};

        // Each preset is converted by its own product name, and a single failure refuses the whole
        // bank. In a bank that bears this product's name, foreign presets are left for
        // parsePresetXml to convert.
        for (auto* child : xml->getChildWithTagNameIterator(PresetXml::presetTag))
            if (!convertForeignPreset(*child))
                return {};

        xml->setAttribute(PresetXml::productNameAttribute, productName);
    }

    return xml;
}

// Bank-level errors give nullopt, while a single unusable preset is merely left out. A bank may
// therefore come back with few presets or none.
std::optional<PresetManager::BankData>
PresetManager::parseBankXml(std::unique_ptr<juce::XmlElement> xml, const juce::String& sourceName,
                            bool notify)
{
    const juce::ScopedWriteLock sl(lock);
    xml = upgradeBankXml(std::move(xml), sourceName, notify);

    if (xml == nullptr || PresetXml::checkBankSlotIndices(*xml).failed())
        return std::nullopt;

    BankData data;
    data.name = xml->getStringAttribute(PresetXml::nameAttribute);
    // A bank that doesn't say which version made it counts as made with the current one.
    data.createdWithVersionCode =
        xml->getIntAttribute(PresetXml::createdWithAttribute, currentVersionCode);
    data.allowCondition = xml->getStringAttribute(PresetXml::allowConditionAttribute);
    data.productName = xml->getStringAttribute(PresetXml::productNameAttribute);

    if (data.productName != productName)
        return std::nullopt;

    // Every pass detaches the first child, so the loop ends when none are left. The false keeps
    // the child alive, and the unique_ptr then owns it, also when a continue skips it.
    while (auto* child = xml->getFirstChildElement())
    {
        std::unique_ptr<juce::XmlElement> preset(child);
        xml->removeChildElement(child, false);

        if (!preset->getTagName().equalsIgnoreCase(PresetXml::presetTag))
            continue;

        const auto slot = PresetXml::readSlotIndex(*preset);

        // The upper limit applies only with fixed slots. If two presets name the same slot, the
        // first one that was parsed successfully keeps it.
        if (!slot.has_value() || *slot < 0 || (isFixedSlotMode() && *slot >= presetsPerBank) ||
            data.presets.count(*slot) > 0)
            continue;

        if (auto presetData = parsePresetXml(std::move(preset), {}))
            data.presets.emplace(*slot, std::move(*presetData));
    }

    return data;
}

bool PresetManager::importPreset(bool insert, int bank, int preset,
                                 std::unique_ptr<juce::XmlElement> xml,
                                 const juce::String& sourceName, bool notify)
{
    // Held across parsing and storing, so no other thread can change the slots in between.
    const juce::ScopedWriteLock sl(lock);
    const auto data = parsePresetXml(std::move(xml), sourceName);
    return data.has_value() && storePresetData(insert, bank, preset, *data, notify);
}

bool PresetManager::importBank(int insertIndex, std::unique_ptr<juce::XmlElement> xml,
                               const juce::String& sourceName, bool notify)
{
    const juce::ScopedWriteLock sl(lock);

    // Asked before parsing, so a manager that can't be edited doesn't start the upgrader or its
    // notifications.
    if (!canEdit())
        return false;

    const auto data = parseBankXml(std::move(xml), sourceName, notify);
    return data.has_value() && insertBankData(insertIndex, *data, notify);
}

// Gives -1 on failure, 0 when there's nothing newer, and otherwise the number of newer factory
// banks it went through. With a stored version of 3 and a target of 5, banks created with 2 or 3
// are skipped and those with 4 or 5 are imported.
int PresetManager::importNewFactoryBanks(PresetManager& factory, int targetVersionCode, bool notify)
{
    const juce::ScopedWriteLock sl(lock);

    if (!canEdit() || !factory.isOpen())
        return -1;

    if (cachedUserVersion < 0)
        cachedUserVersion = readUserVersion();

    if (targetVersionCode <= 0 || cachedUserVersion < 0)
        return -1;

    // The stored version records how far factory banks have been taken over, so a second call with
    // the same target adds nothing.
    if (cachedUserVersion >= targetVersionCode)
        return 0;

    int count = 0;
    const auto numFactoryBanks = factory.getNumBanks();

    for (int bank = 0; bank < numFactoryBanks; ++bank)
    {
        if (factory.getBankCreatedWithVersionCode(bank) <= cachedUserVersion)
            continue;

        // Factory banks go through the same XML path as any other import and keep their creation
        // version, which createBankXml writes as an attribute.
        importBank(-1, factory.createBankXml(factory.getBankId(bank), false),
                   factory.getBankName(bank), notify);
        ++count;
    }

    // Raised after the imports, so a factory bank the user deletes later doesn't return on the
    // next call.
    if (!writeUserVersion(targetVersionCode))
        return -1;

    // Follows the successful write, so the cached version never runs ahead of the file.
    cachedUserVersion = targetVersionCode;
    return count;
}
} // namespace kp

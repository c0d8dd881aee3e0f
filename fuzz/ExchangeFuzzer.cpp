// Exchange files and clipboard text: read behind the XML guard, then imported into a preset
// database as the user's import would.
#include "FuzzSupport.h"

#include "framework/core/util/Utf8Text.h"
#include "framework/presets/PresetExchange.h"
#include "framework/presets/PresetManager.h"
#include "framework/presets/PresetXml.h"

namespace
{
kp::PresetManager& database()
{
    static const auto file = zelfuzz::getScratchFolder().getChildFile("exchange.db");
    static kp::PresetManager manager("Zel MIRVANE", 0, file);

    if (!manager.isOpen())
    {
        file.deleteFile();
        kp::PresetManager::createDatabase(file);
        manager.open(true, false);
    }

    return manager;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zelfuzz::startJuce();
    std::unique_ptr<juce::XmlElement> element;

    // Clipboard text reaches the reader as a JUCE string, which only valid UTF-8 becomes.
    if (kp::isValidUtf8Text(reinterpret_cast<const char*>(data), size))
        kp::PresetExchange::parseText(
            juce::String::fromUTF8(reinterpret_cast<const char*>(data), (int)size), element);

    const auto result = kp::PresetExchange::parseBytes(data, size, element);
    zelfuzz::require((element != nullptr) == result.wasOk());

    if (element == nullptr)
        return 0;

    auto& manager = database();

    if (element->hasTagName(kp::PresetXml::bankTag))
    {
        if (manager.importBank(-1, std::move(element), "fuzz", false) && manager.getNumBanks() > 8)
            manager.deleteBank(0, false);
    }
    else if (manager.getNumBanks() > 0 || manager.insertBank(-1, "fuzz", {}, false))
    {
        manager.importPreset(true, 0, 0, std::move(element), "fuzz", false);
    }

    return 0;
}

// A preset database file from outside (a damaged or hostile presets.db): opened as the
// program opens its databases, then read through.
#include "FuzzSupport.h"

#include "framework/presets/BinaryXml.h"
#include "framework/presets/PresetManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zelfuzz::startJuce();
    const auto file = zelfuzz::writeScratchFile("presets.db", data, size);

    for (const auto [readWrite, presetsPerBank] : {std::pair{false, 128}, {true, 128}, {true, 0}})
    {
        kp::PresetManager manager("Zel MIRVANE", presetsPerBank, file);

        if (!manager.open(readWrite, false))
            continue;

        for (int bank = 0; bank < manager.getNumBanks(); ++bank)
        {
            manager.getBankName(bank);

            for (int preset = 0; preset < manager.getNumPresets(bank); ++preset)
            {
                juce::MemoryBlock content;
                manager.getPresetName(bank, preset);

                if (manager.getPresetContent(bank, preset, content))
                    kp::BinaryXml::decode(content);
            }
        }
    }

    return 0;
}

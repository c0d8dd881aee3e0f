// Builds factory-presets.db from the readable bank files (".cvb" exchange documents whose
// presets hold their "setup" element inline) with the program's own database and exchange code.
// Every preset must load into a setup as it is written: each parameter of the echo named once,
// by a known id, with a value inside its range. Anything else fails the build. The banks are
// stored in the order of the arguments, so the same files give the same bytes.
//
// Usage: FactoryPresetsBuilder <output database> <bank file>...

#include "framework/presets/BinaryXml.h"
#include "framework/presets/PresetExchange.h"
#include "framework/presets/PresetManager.h"
#include "product/engine/Catalog.h"
#include "product/engine/Setup.h"

#include <cmath>
#include <iostream>
#include <set>

namespace
{
constexpr const char* productName = "Zel MIRVANE";
/** Relative difference above which a value read back from the setup counts as changed. */
constexpr double valueTolerance = 1.0e-6;

const juce::XmlElement* findParameters(const juce::XmlElement& setupXml)
{
    const auto* effect = setupXml.getChildByName("effect");
    return effect != nullptr ? effect->getChildByName("parameters") : nullptr;
}

/** Loads the preset's setup element as a preset load does and checks that it says everything
    once and exactly: every parameter of the effect present, none unknown or repeated, and every
    value read back as written (a value outside its range comes back clamped). */
juce::Result checkPreset(const kp::PluginCatalog& catalog, const juce::MemoryBlock& content)
{
    const auto setupXml = kp::BinaryXml::decode(content);

    if (setupXml == nullptr)
        return juce::Result::fail("no \"setup\" element");

    Setup setup(catalog);
    const auto loaded = setup.loadFromXml(*setupXml, Setup::presetLoadMode);

    if (loaded.failed())
        return loaded;

    const auto* parameters = findParameters(*setupXml);

    if (parameters == nullptr)
        return juce::Result::fail("no \"parameters\" in the \"effect\" element");

    std::set<juce::String> named;

    for (const auto* element : parameters->getChildWithTagNameIterator("parameter"))
    {
        const auto id = element->getStringAttribute("name");
        const auto* parameter = setup.getEffect().findParameter(id);

        if (parameter == nullptr)
            return juce::Result::fail("unknown parameter \"" + id + "\"");

        if (!named.insert(id).second)
            return juce::Result::fail("parameter \"" + id + "\" given twice");

        const auto written = element->getDoubleAttribute("user_value");

        if (parameter->isNonPreset())
            continue;

        const double read = parameter->getValue();

        if (std::abs(read - written) > valueTolerance * juce::jmax(1.0, std::abs(written)))
            return juce::Result::fail("parameter \"" + id + "\" reads back as " +
                                      juce::String(read) + " instead of " + juce::String(written));
    }

    for (int i = 0; i < setup.getEffect().getNumParameters(); ++i)
    {
        const auto& id = setup.getEffect().getParameter(i)->getId();

        if (named.count(id) == 0)
            return juce::Result::fail("parameter \"" + id + "\" missing");
    }

    return juce::Result::ok();
}

/** Reads one bank file, checks every preset and appends the bank. */
juce::Result addBank(kp::PresetManager& database, const kp::PluginCatalog& catalog,
                     const juce::File& file)
{
    std::unique_ptr<juce::XmlElement> xml;
    const auto read = kp::PresetExchange::readFile(file, xml);

    if (read.failed())
        return read;

    if (!xml->hasTagName("bank"))
        return juce::Result::fail("not a bank");

    const auto numPresetElements = xml->getNumChildElements();
    const auto data = database.parseBankXml(std::move(xml), file.getFileName(), false);

    if (!data.has_value())
        return juce::Result::fail("the bank is refused");

    // The exchange code drops unusable presets silently; a factory bank keeps all of them.
    if ((int)data->presets.size() != numPresetElements)
        return juce::Result::fail("only " + juce::String((int)data->presets.size()) + " of " +
                                  juce::String(numPresetElements) + " presets are usable");

    for (const auto& [slot, preset] : data->presets)
    {
        const auto checked = checkPreset(catalog, preset.content);

        if (checked.failed())
            return juce::Result::fail("preset " + juce::String(slot) + " \"" + preset.name +
                                      "\": " + checked.getErrorMessage());
    }

    if (!database.insertBankData(-1, *data, false))
        return juce::Result::fail("the database refused the bank");

    return juce::Result::ok();
}

/** Writes the database into file, which must not exist yet. */
juce::Result buildDatabase(const juce::File& file, const juce::Array<juce::File>& bankFiles)
{
    if (!kp::PresetManager::createDatabase(file))
        return juce::Result::fail("cannot create " + file.getFullPathName());

    kp::PresetManager database(productName, 0, file);

    if (!database.open(true, false))
        return juce::Result::fail("cannot open " + file.getFullPathName());

    const Catalog catalog;

    for (const auto& bankFile : bankFiles)
    {
        const auto added = addBank(database, catalog, bankFile);

        if (added.failed())
            return juce::Result::fail(bankFile.getFullPathName() + ": " + added.getErrorMessage());
    }

    // The banks are the content of this version: a user database seeded from this file takes
    // only the factory banks of later versions.
    if (!database.writeUserVersion(kp::PresetManager::currentVersionCode))
        return juce::Result::fail("cannot set the content version");

    database.close(false);
    return juce::Result::ok();
}
} // namespace

int main(int argc, char* argv[])
{
    if (argc < 3)
    {
        std::cerr << "usage: FactoryPresetsBuilder <output database> <bank file>...\n";
        return 2;
    }

    const auto workingFolder = juce::File::getCurrentWorkingDirectory();
    const auto output = workingFolder.getChildFile(argv[1]);
    juce::Array<juce::File> bankFiles;

    for (int i = 2; i < argc; ++i)
        bankFiles.add(workingFolder.getChildFile(argv[i]));

    // Built beside the target and renamed over it when complete, so that a failed run leaves
    // no database behind that the build would take as made.
    const auto partial = output.getSiblingFile(output.getFileName() + ".partial");
    partial.deleteFile();
    output.getParentDirectory().createDirectory();

    auto result = buildDatabase(partial, bankFiles);

    if (result.wasOk() && !partial.moveFileTo(output))
        result = juce::Result::fail("cannot write " + output.getFullPathName());

    if (result.failed())
    {
        partial.deleteFile();
        std::cerr << "FactoryPresetsBuilder: " << result.getErrorMessage() << "\n";
        return 1;
    }

    return 0;
}

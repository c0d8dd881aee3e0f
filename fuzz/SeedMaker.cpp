// Makes the fuzz targets' first inputs with the program's own code, at build time: states and
// setup texts of the product's setup, exchange documents, Base64 texts, the interface archive
// and its entries, sprite archives, preset databases, settings files, web-service replies
// and stored impulse responses. Nothing it makes is committed.
//
// Usage: SeedMaker <output folder> <interface archive> <factory preset database> <bank file>

#include "dsp/codec/SpaceResponses.h"
#include "framework/core/preferences/PreferencesSet.h"
#include "framework/core/util/Base64.h"
#include "framework/presets/BinaryXml.h"
#include "framework/presets/PresetExchange.h"
#include "framework/presets/PresetManager.h"
#include "framework/presets/PresetXml.h"
#include "framework/ui/resources/ArchiveKey.h"
#include "framework/ui/resources/RC4Cipher.h"
#include "product/engine/Catalog.h"
#include "product/engine/Setup.h"

#include <iostream>
#include <vector>

namespace
{
// Writes each seed to <folder>/<target>/<name>. A failure is only noted, so the remaining seeds
// are still made and main reports once at the end.
class Seeds
{
public:
    explicit Seeds(juce::File folderToUse) : folder(std::move(folderToUse)) {}

    // Creates the target's folder on first use. A second seed of the same target and name replaces
    // the first.
    void add(const juce::String& target, const juce::String& name, const juce::MemoryBlock& bytes)
    {
        const auto file = folder.getChildFile(target).getChildFile(name);
        file.getParentDirectory().createDirectory();

        if (!file.replaceWithData(bytes.getData(), bytes.getSize()))
            failed = true;
    }

    // Stores the text as UTF-8 without the terminating zero, so the target's size counts text
    // bytes only.
    void add(const juce::String& target, const juce::String& name, const juce::String& text)
    {
        add(target, name, juce::MemoryBlock(text.toRawUTF8(), text.getNumBytesAsUTF8()));
    }

    /** An archive entry's seed: the kind byte ArchiveEntryFuzzer reads, then the bytes. */
    void addEntry(int kind, const juce::String& name, const juce::MemoryBlock& bytes)
    {
        juce::MemoryBlock seed;
        // Only the first byte of the int goes in. On a little-endian machine it holds the whole
        // kind, so kind 9 starts the seed with the byte 9.
        seed.append(&kind, 1);
        seed.append(bytes.getData(), bytes.getSize());
        add("ArchiveEntryFuzzer", name, seed);
    }

    // Set here and by the functions below, and never cleared, so one failure anywhere decides the
    // exit code.
    bool failed = false;

private:
    juce::File folder;
};

juce::MemoryBlock bytesOf(const juce::String& text)
{
    return {text.toRawUTF8(), text.getNumBytesAsUTF8()};
}

// A PNG whose gradient runs from opaque orange to transparent black, so its pixels differ in both
// colour and alpha.
juce::MemoryBlock picture(int width, int height)
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    juce::Graphics g(image);
    g.setGradientFill(juce::ColourGradient(juce::Colours::orange, 0, 0,
                                           juce::Colours::transparentBlack, (float)width,
                                           (float)height, false));
    g.fillAll();
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream(image, out);
    return out.getMemoryBlock();
}

// JUCE's own stream form of a typeface, as opposed to a font file. It takes four glyphs from the
// given font, 'a' to 'd', which keeps the seed small.
juce::MemoryBlock serialisedTypeface(const juce::File& fontFile)
{
    juce::MemoryBlock font;
    fontFile.loadFileAsData(font);
    juce::CustomTypeface custom;
    custom.setCharacteristics("Seed", 0.8f, false, false, 'x');
    custom.addGlyphsFromOtherTypeface(
        *juce::Typeface::createSystemTypefaceFor(font.getData(), font.getSize()), 'a', 4);
    juce::MemoryOutputStream out;
    custom.writeToStream(out);
    return out.getMemoryBlock();
}

// Packs the pairs in the order given. The builder owns the streams, and each stream keeps its own
// copy of the bytes, because the data is read only when the archive is written.
juce::MemoryBlock zipOf(const std::vector<std::pair<juce::String, juce::MemoryBlock>>& entries)
{
    juce::ZipFile::Builder builder;

    // A fixed time stamp, 1 January 2024 (months count from 0), keeps the build time out of the
    // archive.
    for (const auto& [name, bytes] : entries)
        builder.addEntry(new juce::MemoryInputStream(bytes, true), 6, name,
                         juce::Time(2024, 0, 1, 0, 0, 0, 0, true));

    juce::MemoryOutputStream out;
    builder.writeToStream(out, nullptr);
    return out.getMemoryBlock();
}

// Loads the archive and runs RC4 over it in place. RC4 is its own inverse, so the operation that
// enciphers also deciphers. ArchiveFuzzer hands its input to the store as plain archive data,
// which is why its seed must be deciphered first.
juce::MemoryBlock deciphered(const juce::File& archive)
{
    juce::MemoryBlock data;
    archive.loadFileAsData(data);
    const auto key = kp::getArchiveKey();
    kp::RC4Cipher(static_cast<const juce::uint8*>(key.getData()), key.getSize(), 0)
        .process(static_cast<juce::uint8*>(data.getData()), data.getSize());
    return data;
}

// Writes the default setup in binary and text form, then does the same for a few factory presets.
// It has to run before addSettings, because main reads "default.state" back for it.
void addStates(Seeds& seeds, const juce::File& factoryDatabase)
{
    const Catalog catalog;
    Setup setup(catalog);
    const std::unique_ptr<juce::XmlElement> defaults(setup.createXml());
    seeds.add("StateFuzzer", "default.state", kp::BinaryXml::encode(*defaults));
    seeds.add("SetupXmlFuzzer", "default.xml", defaults->toString());
    seeds.add("XmlGuardFuzzer", "setup-single-line.xml",
              defaults->toString(juce::XmlElement::TextFormat().singleLine()));

    kp::PresetManager factory("Zel MIRVANE", 0, factoryDatabase);

    // The factory database is opened without write access. If it cannot be opened or has no banks,
    // the default seeds already written stay, but the run counts as failed.
    if (!factory.open(false, false) || factory.getNumBanks() == 0)
    {
        seeds.failed = true;
        return;
    }

    // At most four presets of the first bank: a bank of 100 gives four, a bank of two gives two.
    for (int preset = 0; preset < juce::jmin(4, factory.getNumPresets(0)); ++preset)
    {
        juce::MemoryBlock content;

        // A preset without readable content is passed over and does not count as a failure.
        if (!factory.getPresetContent(0, preset, content))
            continue;

        const auto name = "factory-" + juce::String(preset);
        seeds.add("StateFuzzer", name + ".state", content);
        // The same content in both text forms that Base64Fuzzer tries. JUCE's own form, in the
        // second file, starts with the byte count and a dot.
        seeds.add("Base64Fuzzer", name + "-standard.txt", kp::base64Encode(content));
        seeds.add("Base64Fuzzer", name + "-sized.txt", content.toBase64Encoding());

        if (const auto xml = kp::BinaryXml::decode(content))
            seeds.add("SetupXmlFuzzer", name + ".xml", xml->toString());
    }
}

// Writes the bank file's text unchanged for two targets, then parses it to cut out a single
// preset. The bank seeds are written before parsing, so they exist even when it fails.
void addExchange(Seeds& seeds, const juce::File& bankFile)
{
    const auto text = bankFile.loadFileAsString();
    seeds.add("ExchangeFuzzer", "bank.cvb", text);
    seeds.add("XmlGuardFuzzer", "bank.cvb", text);

    std::unique_ptr<juce::XmlElement> bank;

    if (kp::PresetExchange::parseText(text, bank).failed())
    {
        seeds.failed = true;
        return;
    }

    // The first child becomes a document of its own and stays owned by the bank. A bank without
    // children gives no preset seed, which is not a failure.
    if (auto* preset = bank->getFirstChildElement())
        seeds.add("ExchangeFuzzer", "preset.cvp", kp::PresetExchange::toText(*preset));
}

// Builds one small set of entries and uses it three ways: zipped whole for ArchiveFuzzer, partly
// again in the sprite archive, and singly for ArchiveEntryFuzzer.
void addArchives(Seeds& seeds, const juce::File& archive)
{
    const auto fontFile = juce::File("/usr/share/fonts/opentype/comic-neue/ComicNeue-Light.otf");
    juce::MemoryBlock font;
    fontFile.loadFileAsData(font);

    // The code below picks entries by index, such as entries[2] for the serialised typeface, so a
    // new entry belongs at the end.
    const std::vector<std::pair<juce::String, juce::MemoryBlock>> entries = {
        {"images/knob@1x.png", picture(6, 4)},
        {"images/knob@2x.png", picture(12, 8)},
        {"fonts/Seed.bin", serialisedTypeface(fontFile)},
        {"layout/points.txt", bytesOf("# knobs\nknob: 10, 20\nslider: -3,4\n")},
        {"layout/rectangles.txt", bytesOf("panel: 0, 0, 640, 480\n")},
        {"layout/panel.xml", bytesOf("<panel width=\"3\"><row/></panel>")},
        {"vector/icon.svg",
         bytesOf("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\"><rect "
                 "x=\"2\" y=\"2\" width=\"12\" height=\"12\" fill=\"#ff8800\"/></svg>")}};

    seeds.add("ArchiveFuzzer", "entries.zip", zipOf(entries));

    // Enciphered in place with the interface archive's key, to become the sprite archive's ".rc4"
    // entry.
    auto enciphered = picture(5, 5);
    const auto key = kp::getArchiveKey();
    kp::RC4Cipher(static_cast<const juce::uint8*>(key.getData()), key.getSize(), 0)
        .process(static_cast<juce::uint8*>(enciphered.getData()), enciphered.getSize());
    seeds.add("SpriteArchiveFuzzer", "sprites.box",
              zipOf({{"0@1x.png", picture(4, 4)},
                     {"1@2x.png", picture(8, 8)},
                     {"2@1x.png.rc4", enciphered},
                     {"_hit_test@1x.png", picture(4, 4)},
                     {"on.png", picture(3, 3)},
                     {"Seed.typeface", entries[2].second}}));
    seeds.add("ArchiveFuzzer", "interface.zip", deciphered(archive));

    // The kinds in ArchiveEntryFuzzer's order.
    seeds.addEntry(0, "picture.png", entries[0].second);
    seeds.addEntry(1, "picture@2x.png", entries[1].second);
    // The number is an index into that target's list of names, so 3 presents these bytes as
    // "fonts/Face.ttf".
    seeds.addEntry(3, "font.ttf", font);
    seeds.addEntry(5, "serialised.bin", entries[2].second);
    seeds.addEntry(6, "points.txt", entries[3].second);
    seeds.addEntry(7, "rectangles.txt", entries[4].second);
    seeds.addEntry(8, "panel.xml", entries[5].second);
    seeds.addEntry(9, "icon.svg", entries[6].second);
    // A second drawing for the same kind, with what the first lacks: a view box, a gradient used
    // by reference, chained transforms and a path with relative commands.
    seeds.addEntry(9, "group.svg",
                   bytesOf("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\" "
                           "viewBox=\"0 0 8 8\"><defs><linearGradient id=\"a\"><stop "
                           "offset=\"0\" stop-color=\"#102030\"/></linearGradient></defs><g "
                           "transform=\"translate(1,1) scale(0.5)\"><path d=\"M1 1 l2 0 q1 1 2 "
                           "2 z\" fill=\"url(#a)\" stroke-width=\"1.5\"/></g></svg>"));
}

// Two replies: a success whose return value is itself an object, and a refusal with an error
// message. The objects are reference-counted and each ends up held by a var, so nothing is deleted
// by hand.
void addWebReplies(Seeds& seeds)
{
    auto* offer = new juce::DynamicObject();
    offer->setProperty("new", true);
    offer->setProperty("version", "1.0.9");
    offer->setProperty("url", "https://calvenor.example/download");
    offer->setProperty("changelogUrl", "https://service.calvenor.example/changes.txt");

    auto* reply = new juce::DynamicObject();
    reply->setProperty("success", true);
    reply->setProperty("returnValue", juce::var(offer));
    seeds.add("WebReplyFuzzer", "new-version.json", juce::JSON::toString(juce::var(reply)));

    auto* refusal = new juce::DynamicObject();
    refusal->setProperty("success", false);
    refusal->setProperty("errorMessage", "Unknown product");
    // Written on a single line, while the reply above is spread over several, so both layouts are
    // among the seeds.
    seeds.add("WebReplyFuzzer", "refusal.json", juce::JSON::toString(juce::var(refusal), true));
}

// Gives the database target the whole factory file and a minimal database holding one empty bank.
void addDatabases(Seeds& seeds, const juce::File& factoryDatabase, const juce::File& scratch)
{
    juce::MemoryBlock factory;
    factoryDatabase.loadFileAsData(factory);
    seeds.add("PresetDatabaseFuzzer", "factory.db", factory);

    const auto small = scratch.getChildFile("small.db");
    kp::PresetManager::createDatabase(small);
    {
        // The inner scope destroys the manager before the file is read below, so the seed is not
        // taken from a database still in use.
        kp::PresetManager manager("Zel MIRVANE", 0, small);
        manager.open(true, false);
        manager.insertBank(-1, "Bank", {}, false);
    }
    juce::MemoryBlock bytes;
    small.loadFileAsData(bytes);
    seeds.add("PresetDatabaseFuzzer", "small.db", bytes);
}

// Makes the two settings files by saving them through the classes that own their formats. The
// state becomes the stand-alone file's "filterState" value.
void addSettings(Seeds& seeds, const juce::File& scratch, const juce::MemoryBlock& state)
{
    const auto preferencesFile = scratch.getChildFile("preferences.xml");
    {
        // SettingsFuzzer registers the same ids and names. The values here differ from its
        // defaults (false against true, for example), so loading this seed brings in values other
        // than the defaults.
        kp::PreferencesSet preferences;
        preferences.registerPreference(kp::PreferencesSet::confirmLosingChangesId,
                                       "confirmLosingChanges", false, false);
        preferences.registerPreference(kp::PreferencesSet::lastDialogDirectoryId,
                                       "lastDialogDirectory", "/home/user/Presets", false);
        // A whole number, a fraction and a text in one list, so the saved file shows how each type
        // is written.
        preferences.registerPreference(1, "list", juce::Array<juce::var>{1, 2.5, "three"}, false);
        preferences.setFile(&preferencesFile);
        preferences.save();
    }
    seeds.add("SettingsFuzzer", "preferences.xml", preferencesFile.loadFileAsString());

    const auto standaloneFile = scratch.getChildFile("standalone.xml");
    {
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        juce::PropertiesFile settings(standaloneFile, options);
        juce::XmlElement setup("DEVICESETUP");
        setup.setAttribute("deviceType", "JACK");
        setup.setAttribute("audioOutputDeviceName", "system");
        // The element is stored as XML text inside the value, which SettingsFuzzer parses a second
        // time.
        settings.setValue("audioSetup", &setup);
        settings.setValue("filterState", state.toBase64Encoding());
        settings.setValue("windowX", 120);
        settings.setValue("windowMaximised", false);
        settings.save();
    }
    seeds.add("SettingsFuzzer", "standalone.xml", standaloneFile.loadFileAsString());
    seeds.add("XmlGuardFuzzer", "standalone.xml", standaloneFile.loadFileAsString());
}
} // namespace

// The first block of the shortest stored space, as a stereo and as a mono response of one frame
// each: small inputs of real data.
void addImpulseResponses(Seeds& seeds)
{
    const auto entry = spaceResponses::getEntry(14);
    // The entry's offset counts 32-bit words, not bytes, since it is added to a word pointer.
    const auto* words = spaceResponses::getWords() + entry.offset;
    // The low nine bits of a frame's first word hold its length in words less one: 5 means 6
    // words, and the largest value, 511, means 512.
    const auto frameWords = [](const uint32_t* frame) { return (frame[0] & 0x1ffu) + 1; };
    // Three header words come before the first frame, and the second channel's frame follows
    // directly. With frames of 100 and 90 words the stereo seed is 3 + 100 + 90 = 193 words long.
    const auto lengthA = frameWords(words + 3);
    const auto lengthB = frameWords(words + 3 + lengthA);

    std::vector<uint32_t> stereo(words, words + 3 + lengthA + lengthB);
    // The copied header still gives the full response's length, so it is cut to 512, what a single
    // frame holds.
    stereo[1] = 512;
    seeds.add("ImpulseResponseFuzzer", "stereo.bin",
              juce::MemoryBlock(stereo.data(), stereo.size() * sizeof(uint32_t)));

    std::vector<uint32_t> mono(words, words + 3 + lengthA);
    // One channel, so only the first frame is kept. The length of 300 ends inside that frame,
    // where the stereo seed fills its frames completely.
    mono[0] = 1;
    mono[1] = 300;
    seeds.add("ImpulseResponseFuzzer", "mono.bin",
              juce::MemoryBlock(mono.data(), mono.size() * sizeof(uint32_t)));
}

// Returns 2 for a wrong number of arguments, 1 when a seed could not be made and 0 otherwise.
int main(int argc, char* argv[])
{
    if (argc != 5)
    {
        std::cerr << "usage: SeedMaker <output folder> <interface archive> <factory preset "
                     "database> <bank file>\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::File output(argv[1]);
    // Clears seeds of earlier runs, along with anything else in the folder, so the argument must
    // name a folder that holds nothing else.
    output.deleteRecursively();
    // Working files live inside the output folder and are deleted at the end, so they do not stay
    // among the seeds.
    const auto scratch = output.getChildFile(".scratch");
    scratch.createDirectory();
    Seeds seeds(output);

    addStates(seeds, juce::File(argv[3]));
    addExchange(seeds, juce::File(argv[4]));
    addArchives(seeds, juce::File(argv[2]));
    addDatabases(seeds, juce::File(argv[3]), scratch);
    addWebReplies(seeds);

    // Read back from the seed that addStates wrote, so that call must come first.
    juce::MemoryBlock state;
    output.getChildFile("StateFuzzer").getChildFile("default.state").loadFileAsData(state);
    addSettings(seeds, scratch, state);
    addImpulseResponses(seeds);
    scratch.deleteRecursively();

    if (seeds.failed)
    {
        std::cerr << "SeedMaker: some seeds could not be made\n";
        return 1;
    }

    return 0;
}

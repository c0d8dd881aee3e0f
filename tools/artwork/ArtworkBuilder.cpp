// Draws the product editor's 51 sprite archives and writes each as
// <output folder>/<archive folder>/<its MD5>.box, plus a header with the manifest (path, size,
// digest, in the archives' order). The same inputs give the same bytes.
//
// Usage: ArtworkBuilder <output folder> <manifest header> <regular font> <semibold font>
//                       <bold font> <note font>

#include "Knobs.h"
#include "Labels.h"
#include "Meters.h"
#include "Panels.h"
#include "Switches.h"
#include "Wheels.h"

#include "Drawing.h"
#include "Palette.h"
#include "product/editor/assets/AssetFolders.h"

#include <juce_cryptography/juce_cryptography.h>

#include <iostream>

namespace
{
using artwork::ArchiveContent;
using assets::Archive;

constexpr int continuousKnobFrames = 65; // odd: the middle position has a frame of its own
// Goes both into the serialised typeface and to makeScribbleTape, so that the two agree on the
// name.
const juce::String noteTypefaceName = "Marker Felt Thin";

// The dot is built from its code point because juce::String expects plain char literals to be
// ASCII. The dotted quarter, for example, becomes "1/4", a space and the dot.
juce::StringArray timeDivisions()
{
    const auto dotted = juce::String(" ") + juce::String::charToString((juce::juce_wchar)0x00b7);
    return {"1/16", "1/16" + dotted, "1/8 T", "1/8", "1/8" + dotted, "1/4 T",
            "1/4",  "1/4" + dotted,  "1/2 T", "1/2", "1/2" + dotted};
}

// Converts a font file into JUCE's own CustomTypeface stream, which holds the glyph outlines. An
// unreadable file or one that yields no typeface gives an empty block, which main treats as an
// error.
juce::MemoryBlock serialiseTypeface(const juce::File& fontFile, const juce::String& name)
{
    juce::MemoryBlock fontData;
    if (!fontFile.loadFileAsData(fontData))
        return {};

    const auto source =
        juce::Typeface::createSystemTypefaceFor(fontData.getData(), fontData.getSize());
    if (source == nullptr)
        return {};

    juce::CustomTypeface typeface;
    // Copies character codes 0 to 255 only; text beyond that range has no glyph in the result.
    typeface.addGlyphsFromOtherTypeface(*source, 0, 256);
    // The ascent is a share of the font height: 0.8 above the baseline leaves 0.2 below it. It is
    // set here and not taken from the source font.
    typeface.setCharacteristics(name, 0.8f, false, false, 0);
    juce::MemoryOutputStream out;
    typeface.writeToStream(out);
    return out.getMemoryBlock();
}

// Picks the drawing for one archive; the note typeface is used by the scribble archive alone. A
// new Archive value without a case of its own compiles and falls through to the plain toggle
// switch, so add its case here when it needs another picture.
ArchiveContent contentOf(Archive archive, const juce::MemoryBlock& noteTypeface)
{
    using artwork::KnobStyle;
    const auto knob = [](KnobStyle style = KnobStyle::skirted)
    {
        return artwork::makeKnob(style, continuousKnobFrames, artwork::knobStartAngle,
                                 artwork::knobEndAngle);
    };
    // Three frames in place of the 65 of a continuous knob, over a range symmetrical about zero.
    const auto selector = []
    {
        return artwork::makeKnob(KnobStyle::pointer, 3, -artwork::selectorSpread,
                                 artwork::selectorSpread);
    };

    switch (archive)
    {
        case Archive::scribble:
            return artwork::makeScribbleTape(noteTypefaceName, noteTypeface);
        case Archive::bg:
            return artwork::makeBackgrounds();
        case Archive::masterMaster:
            return knob(KnobStyle::skirtedRed);
        case Archive::masterFreq1:
        case Archive::masterFreq2:
        case Archive::masterGain1:
        case Archive::masterGain2:
        case Archive::masterNoise:
        case Archive::masterQ1:
        case Archive::masterQ2:
        case Archive::masterWow:
        case Archive::monoInLevel:
        case Archive::monoMix:
        case Archive::monoSwell:
        case Archive::monoTime:
        case Archive::monoTone:
        case Archive::stereoSwell:
        case Archive::stereoTimeOffset:
            return knob();
        case Archive::monoSelector:
        case Archive::stereoSelector:
        case Archive::stereoStereoMode:
            return selector();
        case Archive::masterEqLed:
        case Archive::masterStereoLed:
        case Archive::monoLinkLed:
        case Archive::monoSyncLed:
        case Archive::stereoLinkLed:
            return artwork::makeLamp();
        case Archive::monoMeter:
        case Archive::stereoMeter:
            return artwork::makeNeedleMeter();
        case Archive::monoSyncLabels:
            return artwork::makeLabels(timeDivisions());
        case Archive::wheels:
            return artwork::makeWheels();
        case Archive::monoRec1:
        case Archive::monoRec2:
        case Archive::monoRec3:
        case Archive::monoRec4:
        case Archive::stereoRec1:
        case Archive::stereoRec2:
        case Archive::stereoRec3:
        case Archive::stereoRec4:
            return artwork::makeToggleSwitch(artwork::palette::recordTip);
        case Archive::monoPlay1:
        case Archive::monoPlay2:
        case Archive::monoPlay3:
        case Archive::monoPlay4:
        case Archive::stereoPlay1:
        case Archive::stereoPlay2:
        case Archive::stereoPlay3:
        case Archive::stereoPlay4:
            return artwork::makeToggleSwitch(artwork::palette::playTip);
        default:
            return artwork::makeToggleSwitch(); // link, sync, EQ and stereo switches
    }
}

// ZIP entry times are stored as local fields, so this gives the same bytes in every zone.
juce::Time entryTime()
{
    // A fixed time instead of the clock, because entry times are part of the archive's bytes and
    // so of its digest and file name. JUCE counts months from zero, so the 0 means January.
    return juce::Time(2024, 0, 1, 12, 0, 0, 0, true);
}

juce::MemoryBlock encodePng(const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream(image, out);
    return out.getMemoryBlock();
}

// Adds the pictures first and the raw entries after them, each in the order of the content. That
// order shapes the bytes, so changing it renames the archive even when the pictures stay the same.
juce::MemoryBlock buildArchive(const ArchiveContent& content)
{
    juce::ZipFile::Builder builder;

    // Every picture at both densities; the later "@2x" entry is the one the program reads.
    for (const auto& picture : content.pictures)
        for (const auto scale : {1, 2})
        {
            const auto png = encodePng(artwork::render(picture, scale));
            builder.addEntry(new juce::MemoryInputStream(png, true), 0,
                             picture.key + "@" + juce::String(scale) + "x.png", entryTime());
        }

    // Raw entries get the strongest compression, level 9, as they are not known to be compressed
    // already.
    for (const auto& entry : content.rawEntries)
        builder.addEntry(new juce::MemoryInputStream(entry.data, true), 9, entry.name, entryTime());

    juce::MemoryOutputStream zip;
    builder.writeToStream(zip, nullptr);
    return zip.getMemoryBlock();
}

// The separator goes between rows only, so the rows must come without a trailing comma. At least
// one is needed, because the array takes its length from them.
juce::String manifestHeader(const juce::StringArray& rows)
{
    return "#pragma once\n\n"
           "// Generated by ArtworkBuilder: the installed sprite archives in their order.\n"
           "#include \"framework/ui/sprites/FileDescriptor.h\"\n\n"
           "namespace generated::assetManifest\n{\n"
           "inline constexpr kp::box::FileDescriptor descriptors[] = {\n" +
           rows.joinIntoString(",\n") + "};\n}\n";
}
} // namespace

int main(int argc, char* argv[])
{
    if (argc != 7)
    {
        std::cerr << "usage: ArtworkBuilder <output folder> <manifest header> <regular font> "
                     "<semibold font> <bold font> <note font>\n";
        return 2;
    }

    // Must exist before fonts and images are used and stay alive until main returns.
    juce::ScopedJuceInitialiser_GUI juce;
    // getChildFile returns an absolute path unchanged, so the arguments may be absolute or
    // relative to the working folder.
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto outputFolder = cwd.getChildFile(argv[1]);
    const auto headerFile = cwd.getChildFile(argv[2]);

    // Comes before the output folder is emptied, as does the note font below, so a wrong font path
    // leaves the earlier archives in place.
    if (!artwork::loadTypefaces(cwd.getChildFile(argv[3]), cwd.getChildFile(argv[4]),
                                cwd.getChildFile(argv[5])))
    {
        std::cerr << "ArtworkBuilder: cannot load the legend fonts\n";
        return 1;
    }

    const auto noteTypeface = serialiseTypeface(cwd.getChildFile(argv[6]), noteTypefaceName);
    if (noteTypeface.isEmpty())
    {
        std::cerr << "ArtworkBuilder: cannot read the note font " << argv[6] << "\n";
        return 1;
    }

    // Archives of earlier builds have other names: start from an empty folder.
    outputFolder.deleteRecursively();
    juce::StringArray rows;

    // The index serves as Archive value, as position in assets::folders and as row of the
    // manifest, so the enum and the folder table must keep the same order.
    for (size_t i = 0; i < assets::numArchives; ++i)
    {
        const auto data = buildArchive(contentOf((Archive)i, noteTypeface));
        // Taken over the finished ZIP bytes. It names the file and also stands in the manifest
        // row, so changed content always appears under a new path.
        const auto md5 = juce::MD5(data).toHexString();
        const auto relativePath = juce::String(assets::folders[i]) + "/" + md5 + ".box";
        const auto file = outputFolder.getChildFile(relativePath);

        if (!file.getParentDirectory().createDirectory() ||
            !file.replaceWithData(data.getData(), data.getSize()))
        {
            std::cerr << "ArtworkBuilder: cannot write " << file.getFullPathName() << "\n";
            return 1;
        }

        // An archive of 1200 bytes in a folder "knob" gives the row {"knob/<digest>.box", 1200,
        // "<digest>"}.
        rows.add("    {\"" + relativePath + "\", " + juce::String((juce::int64)data.getSize()) +
                 ", \"" + md5 + "\"}");
    }

    // Written last, so the new manifest appears only once each archive it lists has been written;
    // a failure in the loop leaves an earlier header as it was.
    if (!headerFile.getParentDirectory().createDirectory() ||
        !headerFile.replaceWithText(manifestHeader(rows)))
    {
        std::cerr << "ArtworkBuilder: cannot write " << headerFile.getFullPathName() << "\n";
        return 1;
    }

    return 0;
}

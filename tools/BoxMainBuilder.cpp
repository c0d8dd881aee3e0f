// Builds the interface archive "box_main.bin": a ZIP of the typefaces listed in an entries
// file and of the interface's icons (drawn here as SVG), enciphered with the archive key,
// plus a header holding the archive's MD5 digest. The same inputs give the same bytes.
//
// Usage: BoxMainBuilder <entries file> <archive> <digest header>
// Each line of the entries file is "<name in the archive><tab><source file>".

#include "framework/ui/resources/ArchiveKey.h"
#include "framework/ui/resources/RC4Cipher.h"

#include <juce_core/juce_core.h>
#include <juce_cryptography/juce_cryptography.h>

#include <iostream>

namespace
{
constexpr int compressionLevel = 9;

// Colours of the product's dark theme.
constexpr const char* lightGrey = "#dddddd";
constexpr const char* orange = "#ff8800";
constexpr const char* dark = "#242424";
constexpr const char* recess = "#1a1a1a";
constexpr const char* rim = "#8c8c8c";

struct Icon
{
    const char* name;
    juce::String svg;
};

juce::String svgDocument(int widthPixels, int heightPixels, const juce::String& body)
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + juce::String(widthPixels) +
           "\" height=\"" + juce::String(heightPixels) + "\" viewBox=\"0 0 " +
           juce::String(widthPixels) + " " + juce::String(heightPixels) + "\">\n" + body +
           "</svg>\n";
}

// A recessed 16 x 16 box, lit orange with a dark tick when ticked.
juce::String tickBox(bool ticked)
{
    juce::String body;
    body << "  <rect x=\"1\" y=\"1\" width=\"14\" height=\"14\" rx=\"3\" fill=\""
         << (ticked ? orange : recess) << "\" stroke=\"" << (ticked ? "#ffb057" : rim)
         << "\" stroke-width=\"1\"/>\n";

    if (ticked)
        body << "  <path d=\"M4.5 8.5 L7 11 L11.5 5\" fill=\"none\" stroke=\"" << dark
             << "\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/>\n";

    return svgDocument(16, 16, body);
}

// A downward chevron of 10 x 6.
juce::String comboArrow()
{
    return svgDocument(10, 6,
                       juce::String("  <path d=\"M1 1 L5 5 L9 1\" fill=\"none\" stroke=\"") +
                           lightGrey +
                           "\" stroke-width=\"1.6\" stroke-linecap=\"round\" "
                           "stroke-linejoin=\"round\"/>\n");
}

// A 16 x 16 round button with a cross: grey at rest, orange while pressed.
juce::String closeButton(bool pressed)
{
    juce::String body;
    body << "  <circle cx=\"8\" cy=\"8\" r=\"7.25\" fill=\"" << (pressed ? orange : dark)
         << "\" stroke=\"" << (pressed ? "#ffb057" : rim) << "\" stroke-width=\"1\"/>\n"
         << "  <path d=\"M5.5 5.5 L10.5 10.5 M10.5 5.5 L5.5 10.5\" fill=\"none\" stroke=\""
         << (pressed ? recess : lightGrey)
         << "\" stroke-width=\"1.6\" stroke-linecap=\"round\"/>\n";
    return svgDocument(16, 16, body);
}

juce::String trash()
{
    juce::String body;
    body << "  <path d=\"M2 4 L14 4 M6 4 L6 2 L10 2 L10 4\" fill=\"none\" stroke=\"" << lightGrey
         << "\" stroke-width=\"1.5\" stroke-linejoin=\"round\"/>\n"
         << "  <path d=\"M3.5 5.5 L4.5 14.5 L11.5 14.5 L12.5 5.5\" fill=\"none\" stroke=\""
         << lightGrey << "\" stroke-width=\"1.5\" stroke-linejoin=\"round\"/>\n"
         << "  <path d=\"M6.5 7.5 L6.5 12.5 M9.5 7.5 L9.5 12.5\" fill=\"none\" stroke=\""
         << lightGrey << "\" stroke-width=\"1.2\" stroke-linecap=\"round\"/>\n";
    return svgDocument(16, 16, body);
}

std::vector<Icon> icons()
{
    return {{"vector/icons/buttons/tick-on.svg", tickBox(true)},
            {"vector/icons/buttons/tick-off.svg", tickBox(false)},
            {"vector/icons/buttons/combo.svg", comboArrow()},
            {"vector/icons/buttons/close-on.svg", closeButton(true)},
            {"vector/icons/buttons/close-off.svg", closeButton(false)},
            {"vector/trash.svg", trash()}};
}

// ZIP entry times are stored as local date and time fields, so a time built from local
// fields gives the same bytes in every time zone.
juce::Time entryTime()
{
    return juce::Time(2024, 0, 1, 12, 0, 0, 0, true);
}

bool addFonts(juce::ZipFile::Builder& builder, const juce::File& entriesFile)
{
    juce::StringArray lines;
    entriesFile.readLines(lines);

    for (const auto& line : lines)
    {
        if (line.trim().isEmpty())
            continue;

        const auto name = line.upToFirstOccurrenceOf("\t", false, false);
        const juce::File source(line.fromFirstOccurrenceOf("\t", false, false));
        juce::MemoryBlock data;

        if (name.isEmpty() || !source.loadFileAsData(data) || data.isEmpty())
        {
            std::cerr << "BoxMainBuilder: cannot read \"" << source.getFullPathName() << "\" for \""
                      << name << "\"\n";
            return false;
        }

        builder.addEntry(new juce::MemoryInputStream(data, true), compressionLevel, name,
                         entryTime());
    }

    return true;
}

bool write(const juce::File& file, const void* data, size_t size)
{
    return file.getParentDirectory().createDirectory() && file.replaceWithData(data, size);
}

juce::String digestHeader(const juce::String& md5Hex)
{
    return "#pragma once\n\n"
           "// Generated by BoxMainBuilder: the MD5 digest of the interface archive it built.\n"
           "namespace generated\n{\n"
           "inline constexpr const char* interfaceArchiveMd5 = \"" +
           md5Hex + "\";\n}\n";
}
} // namespace

int main(int argc, char* argv[])
{
    if (argc != 4)
    {
        std::cerr << "usage: BoxMainBuilder <entries file> <archive> <digest header>\n";
        return 2;
    }

    const juce::File entriesFile(juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]));
    const juce::File archiveFile(juce::File::getCurrentWorkingDirectory().getChildFile(argv[2]));
    const juce::File headerFile(juce::File::getCurrentWorkingDirectory().getChildFile(argv[3]));

    juce::ZipFile::Builder builder;

    if (!addFonts(builder, entriesFile))
        return 1;

    for (const auto& icon : icons())
    {
        const auto text = icon.svg.toStdString();
        builder.addEntry(new juce::MemoryInputStream(text.data(), text.size(), true),
                         compressionLevel, icon.name, entryTime());
    }

    juce::MemoryOutputStream zip;

    if (!builder.writeToStream(zip, nullptr))
    {
        std::cerr << "BoxMainBuilder: writing the archive failed\n";
        return 1;
    }

    auto data = zip.getMemoryBlock();
    const auto key = kp::getArchiveKey();
    kp::RC4Cipher(static_cast<const juce::uint8*>(key.getData()), key.getSize(), 0)
        .process(static_cast<juce::uint8*>(data.getData()), data.getSize());

    const auto header = digestHeader(juce::MD5(data).toHexString()).toStdString();

    if (!write(archiveFile, data.getData(), data.getSize()) ||
        !write(headerFile, header.data(), header.size()))
    {
        std::cerr << "BoxMainBuilder: cannot write \"" << archiveFile.getFullPathName()
                  << "\" or \"" << headerFile.getFullPathName() << "\"\n";
        return 1;
    }

    return 0;
}

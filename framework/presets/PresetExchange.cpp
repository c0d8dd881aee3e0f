/*
 * Moves preset and bank elements between memory and text, files or the clipboard. Writing to
 * either goes through toText(). Reading ends in parseBytes(), which readFile() calls with the
 * file's bytes and readClipboard() reaches through parseText(). After a failed read the caller's
 * element is null, whatever it held before.
 */
#include "framework/presets/PresetExchange.h"

#include "framework/presets/PresetXml.h"
#include "framework/presets/XmlTextGuard.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>

namespace kp
{
namespace
{
// Zero bytes count as blank.
bool isBlank(const char* text, size_t numBytes)
{
    for (size_t i = 0; i < numBytes; ++i)
        if (!juce::CharacterFunctions::isWhitespace((juce::juce_wchar)(unsigned char)text[i]))
            return false;

    return true;
}
} // namespace

juce::String PresetExchange::toText(const juce::XmlElement& element)
{
    return element.toString();
}

juce::Result PresetExchange::parseText(const juce::String& text,
                                       std::unique_ptr<juce::XmlElement>& element)
{
    const auto* utf8 = text.toRawUTF8();
    return parseBytes(utf8, std::strlen(utf8), element);
}

juce::Result PresetExchange::parseBytes(const void* utf8, size_t numBytes,
                                        std::unique_ptr<juce::XmlElement>& element)
{
    element.reset();

    // Tested before parsing, so an oversized text costs no parse; exactly maxDocumentBytes is
    // still accepted.
    if ((juce::int64)numBytes > maxDocumentBytes)
        return juce::Result::fail("The text is too large");

    auto result = juce::Result::ok();
    auto parsed = XmlTextGuard::parse(utf8, numBytes, result);

    // Blank text gets its own message, which tells an empty clipboard from broken XML.
    if (parsed == nullptr)
        return isBlank(static_cast<const char*>(utf8), numBytes)
                   ? juce::Result::fail("The text is empty")
                   : result;

    // A bank must also pass the slot index check, while a preset needs only its root tag, compared
    // without regard to case.
    if (parsed->getTagName().equalsIgnoreCase(PresetXml::bankTag))
        result = PresetXml::checkBankSlotIndices(*parsed);
    else if (!parsed->getTagName().equalsIgnoreCase(PresetXml::presetTag))
        result = juce::Result::fail("The text is not a preset or a bank");

    // Ownership passes to the caller only here; a refused document is destroyed with parsed.
    if (result.wasOk())
        element = std::move(parsed);

    return result;
}

juce::Result PresetExchange::writeFile(const juce::XmlElement& element, const juce::File& file)
{
    juce::TemporaryFile temporary(file);
    {
        // The block closes the stream before the temporary file replaces the target, since an open
        // handle can prevent that on Windows.
        juce::FileOutputStream out(temporary.getFile());

        if (out.failedToOpen())
            return juce::Result::fail("Cannot write " + file.getFullPathName() + ": " +
                                      out.getStatus().getErrorMessage());

        // UTF-8 without a byte order mark; the null line ending leaves the line breaks as toText()
        // made them.
        out.writeText(toText(element), false, false, nullptr);
        // Flushing pushes buffered text out, so that its write errors show in the status tested
        // next.
        out.flush();

        if (out.getStatus().failed())
            return juce::Result::fail("Cannot write " + file.getFullPathName() + ": " +
                                      out.getStatus().getErrorMessage());
    }

    if (!temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail("Cannot replace " + file.getFullPathName());

    return juce::Result::ok();
}

juce::Result PresetExchange::readFile(const juce::File& file,
                                      std::unique_ptr<juce::XmlElement>& element)
{
    element.reset();

    if (!file.existsAsFile())
        return juce::Result::fail("The file " + file.getFullPathName() + " does not exist");

    // Refuses a large file before it is loaded; parseBytes() applies the same bound to the bytes
    // actually read.
    if (file.getSize() > maxDocumentBytes)
        return juce::Result::fail("The file " + file.getFullPathName() + " is too large");

    juce::FileInputStream in(file);

    if (in.failedToOpen())
        return juce::Result::fail("The file " + file.getFullPathName() + " cannot be read");

    juce::MemoryBlock bytes;
    in.readIntoMemoryBlock(bytes);
    const auto result = parseBytes(bytes.getData(), bytes.getSize(), element);

    // The file name goes in front of the parser's message, as in "a.cvp: The text is empty".
    if (result.failed())
        return juce::Result::fail(file.getFileName() + ": " + result.getErrorMessage());

    return result;
}

void PresetExchange::copyToClipboard(const juce::XmlElement& element)
{
    juce::SystemClipboard::copyTextToClipboard(toText(element));
}

juce::Result PresetExchange::readClipboard(std::unique_ptr<juce::XmlElement>& element)
{
    return parseText(juce::SystemClipboard::getTextFromClipboard(), element);
}
} // namespace kp

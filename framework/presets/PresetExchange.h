#pragma once

#include <juce_core/juce_core.h>

namespace kp
{
/** Exchange documents as text, files (".cvp" for a "preset", ".cvb" for a "bank") and clipboard
    text. Reading checks the text before the parser sees it and refuses what is not a preset or
    bank document, with a message saying why. Files are written through a temporary file beside
    the target that replaces it only when completely written. Message thread for the clipboard;
    the rest is thread-safe (no state). */
class PresetExchange
{
public:
    static constexpr const char* presetFileExtension = ".cvp";
    static constexpr const char* bankFileExtension = ".cvb";
    /** Largest document accepted from a file or the clipboard. */
    static constexpr juce::int64 maxDocumentBytes = 256 * 1024 * 1024;

    /** The element as document text: JUCE's default format with the XML declaration. */
    static juce::String toText(const juce::XmlElement&);

    /** The "preset" or "bank" element of the text, or a failure: not XML, nested too deeply, a
        document type declaration, another root element, or a bank slot index above the bound. */
    static juce::Result parseText(const juce::String& text,
                                  std::unique_ptr<juce::XmlElement>& element);

    /** parseText() of UTF-8 bytes, checked before any JUCE text class sees them. */
    static juce::Result parseBytes(const void* utf8, size_t numBytes,
                                   std::unique_ptr<juce::XmlElement>& element);

    /** Writes the document; on failure the file's old content survives. */
    static juce::Result writeFile(const juce::XmlElement&, const juce::File& file);
    static juce::Result readFile(const juce::File& file,
                                 std::unique_ptr<juce::XmlElement>& element);

    /** Message thread only. */
    static void copyToClipboard(const juce::XmlElement&);
    /** Message thread only; fails for clipboard text that is not an exchange document. */
    static juce::Result readClipboard(std::unique_ptr<juce::XmlElement>& element);

private:
    PresetExchange() = delete;
};
} // namespace kp

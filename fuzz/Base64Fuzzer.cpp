// Base64 from outside: preset contents in exchange files and the saved state's text form in
// the settings file. What decodes must encode back to text that decodes the same.
#include "FuzzSupport.h"

#include "framework/core/util/Base64.h"
#include "framework/core/util/Utf8Text.h"
#include "framework/presets/PresetXml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto* text = reinterpret_cast<const char*>(data);

    // Outside text becomes a JUCE string only once it is known to be UTF-8.
    if (!kp::isValidUtf8Text(text, size))
        return 0;

    const auto encoded = juce::String::fromUTF8(text, (int)size);
    juce::MemoryBlock decoded, again;

    if (kp::base64DecodeInto(decoded, encoded))
    {
        zelfuzz::require(kp::base64DecodeInto(again, kp::base64Encode(decoded)));
        zelfuzz::require(again == decoded);
    }

    if (kp::PresetXml::decodeContent(encoded, decoded))
    {
        zelfuzz::require(
            kp::PresetXml::decodeContent(kp::PresetXml::encodeContent(decoded), again));
        zelfuzz::require(again == decoded);
    }

    constexpr size_t maxBytes = 1 << 16;

    if (kp::sizedBase64DecodeInto(decoded, encoded, maxBytes))
    {
        zelfuzz::require(decoded.getSize() <= maxBytes);
        zelfuzz::require(kp::sizedBase64DecodeInto(again, decoded.toBase64Encoding(), maxBytes));
        zelfuzz::require(again == decoded);
    }

    return 0;
}

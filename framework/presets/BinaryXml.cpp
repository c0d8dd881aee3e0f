/*
 * Packs an XML element into a small binary frame and unpacks it again. encode() writes a zero
 * length, appends the text and then patches the real length in; decode() checks the header and
 * hands just the text bytes to XmlTextGuard.
 */
#include "framework/presets/BinaryXml.h"

#include "framework/presets/XmlTextGuard.h"

namespace kp
{
namespace
{
constexpr juce::uint32 magicNumber = 0x21324356; // "VC2!" read as little-endian
constexpr size_t headerBytes = 8;
} // namespace

juce::MemoryBlock BinaryXml::encode(const juce::XmlElement& element)
{
    juce::MemoryBlock bytes;
    {
        juce::MemoryOutputStream out(bytes, false);
        out.writeInt((int)magicNumber);
        out.writeInt(0);
        element.writeTo(out, juce::XmlElement::TextFormat().singleLine());
        out.writeByte(0);
    }

    // The stream has to be gone by now, as it trims the block to its final size when destroyed.
    // The 1 is the terminating zero: 29 bytes in all mean a text of 20.
    const auto textLength = (juce::uint32)(bytes.getSize() - headerBytes - 1);
    static_cast<juce::uint32*>(bytes.getData())[1] = juce::ByteOrder::swapIfBigEndian(textLength);
    return bytes;
}

std::unique_ptr<juce::XmlElement> BinaryXml::decode(const juce::MemoryBlock& bytes)
{
    if (bytes.getSize() <= headerBytes ||
        juce::ByteOrder::littleEndianInt(bytes.getData()) != magicNumber)
        return {};

    const auto* data = static_cast<const char*>(bytes.getData());
    const auto textLength = (size_t)juce::ByteOrder::littleEndianInt(data + 4);
    // A stored length beyond the block is cut to the bytes present.
    const auto available = juce::jmin(bytes.getSize() - headerBytes, textLength);

    if (available == 0)
        return {};

    auto result = juce::Result::ok();
    return XmlTextGuard::parse(data + headerBytes, available, result);
}
} // namespace kp

#include "framework/presets/BinaryXml.h"

#include "support/RegressionInputs.h"

#include <gtest/gtest.h>

using kp::BinaryXml;

namespace
{
TEST(BinaryXmlTest, EncodedElementsDecodeToTheSameElement)
{
    juce::XmlElement element("setup");
    element.setAttribute("name", juce::String::fromUTF8("B\xc3\xa4nd \xe2\x82\xac"));
    element.createNewChildElement("effect")->setAttribute("value", 3.2);

    const auto decoded = BinaryXml::decode(BinaryXml::encode(element));
    ASSERT_NE(decoded, nullptr);
    EXPECT_TRUE(decoded->isEquivalentTo(&element, false));
}

TEST(BinaryXmlTest, HostileStatesAreRefused)
{
    // Invalid UTF-8 read past the block, a processing instruction looped the parser, and a
    // parameter value's exponent overflowed the number reader.
    for (const auto* name : {"binary_xml-invalid-utf8-overread.min", "invalid-utf8-overread.state",
                             "pi-then-text-hang.state", "core_state-pi-hang-found.state",
                             "core_state-readDoubleValue-signed-overflow.state",
                             "core_state-pi-after-malformed-tag-hang.state"})
        EXPECT_EQ(BinaryXml::decode(zeltest::loadRegressionInput(name)), nullptr) << name;
}

TEST(BinaryXmlTest, TextLengthBeyondTheBlockReadsOnlyTheBlock)
{
    juce::XmlElement element("a");
    auto bytes = BinaryXml::encode(element);
    static_cast<juce::uint8*>(bytes.getData())[7] = 0x7f; // claims far more text than follows

    const auto decoded = BinaryXml::decode(bytes);
    EXPECT_EQ(decoded, nullptr); // the terminating zero is now part of the text: not UTF-8 text
}
} // namespace

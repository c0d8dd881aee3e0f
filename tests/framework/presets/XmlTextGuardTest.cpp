/*
 * Exercises the XML guard from both sides: texts it has to let through and texts it has to refuse.
 * The check() calls look at the verdict alone, while parse() also hands back the element tree, or
 * null with a failed Result that carries a message. Short inputs stand in the code, and the others
 * are loaded by name through zeltest::loadRegressionInput. The last test goes a step further and
 * writes parsed elements out again, to show that a second parse gives an equivalent tree.
 */
#include "framework/presets/XmlTextGuard.h"

#include "support/RegressionInputs.h"

#include <gtest/gtest.h>

using kp::XmlTextGuard;

namespace
{
// Builds depth elements inside each other, each with an attribute, and puts inner into the deepest
// one. A depth of 2 gives <a x="1"><a x="1"></a></a>.
juce::String nested(int depth, const juce::String& inner = {})
{
    return juce::String::repeatedString("<a x=\"1\">", depth) + inner +
           juce::String::repeatedString("</a>", depth);
}

TEST(XmlTextGuardTest, AcceptsOrdinaryMarkupUpToTheDepthBound)
{
    // The first two texts reach the bound exactly, the second by adding a leaf below
    // maxNestingDepth - 1 levels; its quoted > must not end the tag. Tags inside a comment or
    // CDATA section do not count as levels, and 10000 sibling leaves are only two levels deep.
    for (const auto& text :
         {nested(XmlTextGuard::maxNestingDepth),
          nested(XmlTextGuard::maxNestingDepth - 1, "<b/><b attr=\"x > y\"/>"),
          juce::String("<?xml version=\"1.0\"?><!-- <a><a> --><r><![CDATA[<<<<]]></r>"),
          juce::String("<r>") + juce::String::repeatedString("<leaf/>", 10000) + "</r>"})
        EXPECT_TRUE(XmlTextGuard::check(text).wasOk()) << text.substring(0, 80);
}

TEST(XmlTextGuardTest, RefusesDeepNestingDeclarationsAndOpenTags)
{
    // One level more than the deepest accepted text above, so the two tests together pin the bound
    // from both sides.
    for (const auto& text : {nested(XmlTextGuard::maxNestingDepth + 1), nested(2000000),
                             juce::String("<!DOCTYPE r [<!ENTITY e \"x\">]><r>&e;</r>"),
                             juce::String("<r><open attr=\"never closed"), juce::String("<preset")})
    {
        // Starts as ok, so a parse that returns null without setting the result fails the test.
        juce::Result result = juce::Result::ok();
        EXPECT_EQ(XmlTextGuard::parse(text, result), nullptr);
        EXPECT_TRUE(result.failed()) << text.substring(0, 80);
    }
}
} // namespace

namespace
{

struct RefusedTextCase
{
    const char* what;
    // A std::string keeps its length, so bytes after an embedded NUL stay part of the case.
    std::string bytes;
};

// GoogleTest finds this by argument-dependent lookup, so it has to share the namespace of
// RefusedTextCase. Failures then print the description instead of raw bytes.
void PrintTo(const RefusedTextCase& c, std::ostream* out)
{
    *out << c.what;
}

class XmlTextGuardRefusalTest : public testing::TestWithParam<RefusedTextCase>
{
};

// Each of these once read past the text, looped, overflowed the stack or crashed the writer.
TEST_P(XmlTextGuardRefusalTest, RefusesTheBytesWithAReason)
{
    const auto& c = GetParam();
    juce::Result result = juce::Result::ok();
    // Passing pointer and size hands over the bytes as they are, without a juce::String in between
    // that would have to decode them first.
    EXPECT_EQ(XmlTextGuard::parse(c.bytes.data(), c.bytes.size(), result), nullptr) << c.what;
    EXPECT_TRUE(result.failed()) << c.what;
    EXPECT_TRUE(result.getErrorMessage().isNotEmpty()) << c.what;
}

std::string fileBytes(const char* name)
{
    const auto block = zeltest::loadRegressionInput(name);
    return {static_cast<const char*>(block.getData()), block.getSize()};
}

// GoogleTest evaluates these values when it registers the tests, so the files are read before any
// test body runs. The NUL case needs its explicit length of 8 (three bytes, the NUL, four bytes),
// since a plain literal would end at the NUL. The last case has leading zeros in its exponent: the
// value 123456 is what is out of range for a double, not the number of digits.
INSTANTIATE_TEST_SUITE_P(
    Regressions, XmlTextGuardRefusalTest,
    testing::Values(
        RefusedTextCase{"invalid UTF-8 at the end",
                        fileBytes("xml_guard-invalid-utf8-overread.min")},
        RefusedTextCase{"invalid UTF-8 in a tag",
                        fileBytes("xml_guard-invalid-utf8-overread.orig")},
        RefusedTextCase{"invalid UTF-8 in a declaration",
                        fileBytes("user_files-invalid-utf8-overread.min")},
        RefusedTextCase{"NUL inside", std::string("<a>\0</a>", 8)},
        RefusedTextCase{"hex reference at the end", fileBytes("hex-entity-at-end-overread.xml")},
        RefusedTextCase{"decimal reference at the end", "<a>&#12"},
        RefusedTextCase{"reference to NUL", "<a>&#0;</a>"},
        RefusedTextCase{"reference to a surrogate", "<a b=\"&#xd800;\"/>"},
        RefusedTextCase{"bare ampersand", "<a>fish & chips</a>"},
        RefusedTextCase{"processing instruction in an element", fileBytes("pi-then-text-hang.xml")},
        RefusedTextCase{"processing instruction in an exchange file",
                        fileBytes("pi-then-text-hang.cvp")},
        RefusedTextCase{"quotes in a closing tag", fileBytes("guard-bypass-depth100.xml")},
        RefusedTextCase{"unterminated comment", "<a><!-- <b>"},
        RefusedTextCase{"processing instruction after a malformed tag",
                        fileBytes("xml_guard-pi-after-malformed-tag-hang.xml")},
        RefusedTextCase{"elements inside a malformed tag", "<r><a b c=\"<d><d>\"></a></r>"},
        RefusedTextCase{"control character",
                        fileBytes("xml_guard-control-character-roundtrip.xml")},
        RefusedTextCase{"text then an element", fileBytes("singleline-writer-null-newline.cvp")},
        RefusedTextCase{"text then an element in settings",
                        fileBytes("singleline-writer-null-newline.settings.xml")},
        RefusedTextCase{"exponent out of range", "<a v=\"1e99999999999\"/>"},
        RefusedTextCase{"exponent out of range after leading zeros",
                        "<a v=\" -0.5E+000000123456\"/>"}));

TEST(XmlTextGuardTest, DepthIsCountedWhateverAClosingTagHolds)
{
    // 200,000 levels behind a closing tag with a quote overflowed the parser's stack.
    juce::String deep("<r><a></a '>");
    // To a scan that pairs quotes in closing tags, the lone ' would open a string that hides every
    // <b> after it. The message is checked so that the refusal is known to come from the closing
    // tag and not from the depth.
    deep += juce::String::repeatedString("<b>", 200000);
    juce::Result result = juce::Result::ok();
    EXPECT_EQ(XmlTextGuard::parse(deep, result), nullptr);
    EXPECT_TRUE(result.getErrorMessage().contains("closing tag"));

    // White space between the name and the > of a closing tag stays legal, including a line break.
    EXPECT_TRUE(XmlTextGuard::check("<r><a></a ><a></a\n></r>").wasOk());
}

TEST(XmlTextGuardTest, ReferencesThatAreCompleteAreAccepted)
{
    juce::Result result = juce::Result::ok();
    // Covers named, hexadecimal and decimal references in an attribute and in text: &#x41; is A,
    // &#66; is B, and the upper-case &QUOT; is read as a quote. The last one lies above U+FFFF.
    const auto element =
        XmlTextGuard::parse("<a v=\"&lt;&amp;&#x41;&#66;&QUOT;\">&gt;&apos;&#x1F3B5;</a>", result);
    ASSERT_NE(element, nullptr) << result.getErrorMessage();
    EXPECT_EQ(element->getStringAttribute("v"), "<&AB\"");
    EXPECT_EQ(element->getAllSubText(), juce::String(">'") + juce::String::charToString(0x1f3b5));
}

TEST(XmlTextGuardTest, ElementsReadBackAsTheyWereWritten)
{
    // CR-LF in a CDATA section stayed "\r\n" on reading and became "\n" after a write.
    for (const auto* name :
         {"xml_guard-cdata-cr-roundtrip.xml", "xml_guard-cdata-beside-text-roundtrip.xml",
          "xml_guard-singleline-writer-attr-wrap.xml"})
    {
        const auto bytes = zeltest::loadRegressionInput(name);
        juce::Result result = juce::Result::ok();
        const auto first = XmlTextGuard::parse(bytes.getData(), bytes.getSize(), result);

        if (first == nullptr)
            continue; // refused is as good as stable

        // Both layouts are tried because line breaks and indentation added by the writer could
        // turn into content on the next read.
        for (const auto& format :
             {juce::XmlElement::TextFormat().singleLine(), juce::XmlElement::TextFormat()})
        {
            const auto again = XmlTextGuard::parse(first->toString(format), result);
            ASSERT_NE(again, nullptr) << name << ": " << result.getErrorMessage();
            // The false makes the order of attributes count as well.
            EXPECT_TRUE(again->isEquivalentTo(first.get(), false)) << name;
        }
    }

    // A CDATA section beside text, or of white space alone, changed the children on a write.
    const std::pair<const char*, const char*> texts[] = {
        {"<a><![CDATA[x\r\ny\rz]]></a>", "x\ny\nz"},
        {"<a><b/><![CDATA[x<]]>y&amp;</a>", "x<y&"},
        {"<a><b/><![CDATA[ \n ]]></a>", ""}};

    // CR-LF and a lone CR each become one \n, and a section of white space alone leaves no text.
    for (const auto& [text, subText] : texts)
    {
        juce::Result result = juce::Result::ok();
        const auto element = XmlTextGuard::parse(text, result);
        ASSERT_NE(element, nullptr) << text;
        EXPECT_EQ(element->getAllSubText(), subText) << text;
        // Text nodes count as children, so the second text may hold only <b/> and one merged text
        // node "x<y&", not a separate node for the section.
        EXPECT_LE(element->getNumChildElements(), 2) << text;
    }
}
} // namespace

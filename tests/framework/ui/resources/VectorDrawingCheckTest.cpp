/*
 * Runs small SVG documents through VectorDrawingCheck::check and compares its verdict with the
 * expected one. Each DrawingCase carries a label, the document text and that verdict. One
 * parameterised body parses the text with JUCE and hands the root element on, so a case has to be
 * well-formed XML to reach the check at all.
 */
#include "framework/ui/resources/VectorDrawingCheck.h"

#include <gtest/gtest.h>

namespace
{
juce::String document(const juce::String& attributes, const juce::String& body)
{
    // Both parts are inserted without escaping, so attributes and body must be valid XML already.
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" " + attributes + ">" + body + "</svg>";
}

struct DrawingCase
{
    // Shown on failure and also turned into the test's name, so it must stay unique among the
    // cases.
    const char* what;
    juce::String text;
    bool accepted;
};

class VectorDrawingCheckTest : public ::testing::TestWithParam<DrawingCase>
{
};

TEST_P(VectorDrawingCheckTest, AcceptsPlainShapesAndRefusesWhatTheParserCannotBound)
{
    const auto& drawing = GetParam();
    const auto element = juce::parseXML(drawing.text);
    // Text that is not XML gives a null element, which the check below would dereference, so the
    // case ends here.
    ASSERT_NE(element, nullptr) << drawing.what;

    const auto result = kp::VectorDrawingCheck::check(*element);
    EXPECT_EQ(result.wasOk(), drawing.accepted) << drawing.what << ": " << result.getErrorMessage();
}

// One view box unit is one pixel here, so any enlargement in a case that uses it comes from the
// body.
const juce::String icon = "width=\"16\" height=\"16\" viewBox=\"0 0 16 16\"";

// Several refused drawings are built of parts that look harmless alone: four relative moves of
// 9000000 end at x = 36000000, two nested scales of 1000 make a 10 unit square 10000000 wide, and
// 10000 pixels over a view box of 0.0001 enlarge by 100000000. Trailing spaces in path data matter
// only after some commands: "M1 1 h5 " is refused, "M1 1 L5 5 " accepted.
INSTANTIATE_TEST_SUITE_P(
    Drawings, VectorDrawingCheckTest,
    ::testing::Values(
        DrawingCase{"an interface icon",
                    document(icon, "<rect x=\"1\" y=\"1\" width=\"14\" height=\"14\" rx=\"3\" "
                                   "fill=\"#1e9999\" stroke=\"#8c8c8c\"/>"
                                   "<path d=\"M4.5 8.5 L7 11 L11.5 5\" stroke-width=\"2\"/>"),
                    true},
        DrawingCase{"a gradient in a scaled group",
                    document(icon, "<defs><linearGradient id=\"g1\"><stop offset=\"0.5\"/>"
                                   "</linearGradient></defs><g transform=\"scale(2)\">"
                                   "<circle cx=\"4\" cy=\"4\" r=\"3\" fill=\"url(#g1)\"/></g>"),
                    true},
        DrawingCase{"a coordinate beyond the integer range",
                    document("width=\"16\" height=\"16\"", "<rect x=\"2\" y=\"2706172616d6500\"/>"),
                    false},
        DrawingCase{"an infinite coordinate",
                    document(icon, "<circle cx=\"1e999\" cy=\"1\" r=\"1\"/>"), false},
        DrawingCase{"relative moves that add up",
                    document(icon, "<path d=\"m" + juce::String::repeatedString("9000000 0 ", 4) +
                                       "\"/>"),
                    false},
        DrawingCase{"nested enlargements",
                    document(icon, "<g transform=\"scale(1000)\"><g transform=\"scale(1000)\">"
                                   "<rect width=\"10\" height=\"10\"/></g></g>"),
                    false},
        DrawingCase{"a tiny view box",
                    document("width=\"10000\" height=\"10000\" viewBox=\"0 0 0.0001 0.0001\"",
                             "<rect width=\"1\" height=\"1\"/>"),
                    false},
        DrawingCase{"lines closed by numbers", document(icon, "<path d=\"M1 1 h5 v5 H1 V1.\"/>"),
                    true},
        DrawingCase{"a pending line at the end", document(icon, "<path d=\"M1 1 h5 \"/>"), false},
        DrawingCase{"a line command without its number", document(icon, "<path d=\"M1 1 v\"/>"),
                    false},
        DrawingCase{"a line that skipped a letter before trailing spaces",
                    document(icon, "<path d=\"Msvgdiht \"/>"), false},
        DrawingCase{"trailing spaces after plain lines", document(icon, "<path d=\"M1 1 L5 5 \"/>"),
                    true},
        DrawingCase{"a number behind a hash in path data",
                    document(icon, "<path d=\"M1 1 L#C30222065e6362222222222 1\"/>"), false},
        DrawingCase{"a colour in a style", document(icon, "<rect style=\"fill:#1e9999\"/>"),
                    true},
        DrawingCase{"a link to itself",
                    document(icon, "<use id=\"u\" xlink:href=\"#u\"/>"), false},
        DrawingCase{"an embedded picture",
                    document(icon, "<image xlink:href=\"data:image/png;base64,AAAA\"/>"), false}),
    [](const auto& info)
    {
        // GoogleTest takes only letters, digits and underscores in names, so "a tiny view box"
        // becomes a_tiny_view_box.
        return juce::String(info.param.what).retainCharacters("abcdefghijklmnopqrstuvwxyz ")
            .replaceCharacter(' ', '_')
            .toStdString();
    });
} // namespace

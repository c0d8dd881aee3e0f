#include "framework/presets/XmlTextGuard.h"

#include <gtest/gtest.h>

using kp::XmlTextGuard;

namespace
{
juce::String nested(int depth, const juce::String& inner = {})
{
    return juce::String::repeatedString("<a x=\"1\">", depth) + inner +
           juce::String::repeatedString("</a>", depth);
}

TEST(XmlTextGuardTest, AcceptsOrdinaryMarkupUpToTheDepthBound)
{
    for (const auto& text :
         {nested(XmlTextGuard::maxNestingDepth),
          nested(XmlTextGuard::maxNestingDepth - 1, "<b/><b attr=\"x > y\"/>"),
          juce::String("<?xml version=\"1.0\"?><!-- <a><a> --><r><![CDATA[<<<<]]></r>"),
          juce::String("<r>") + juce::String::repeatedString("<leaf/>", 10000) + "</r>"})
        EXPECT_TRUE(XmlTextGuard::check(text).wasOk()) << text.substring(0, 80);
}

TEST(XmlTextGuardTest, RefusesDeepNestingDeclarationsAndOpenTags)
{
    for (const auto& text : {nested(XmlTextGuard::maxNestingDepth + 1), nested(2000000),
                             juce::String("<!DOCTYPE r [<!ENTITY e \"x\">]><r>&e;</r>"),
                             juce::String("<r><open attr=\"never closed"), juce::String("<preset")})
    {
        juce::Result result = juce::Result::ok();
        EXPECT_EQ(XmlTextGuard::parse(text, result), nullptr);
        EXPECT_TRUE(result.failed()) << text.substring(0, 80);
    }
}
} // namespace

/*
 * Orders two dotted version texts by number rather than by character. splitVersion() cuts each
 * text into its parts, and compareVersionStrings() walks both lists from the left until the first
 * pair that differs decides. The self-test at the end also covers texts with different numbers of
 * parts.
 */
#include "framework/core/util/CompareVersionStrings.h"

namespace kp
{
namespace
{
juce::StringArray splitVersion(const juce::String& version)
{
    // "1.2.0-beta" is cut to "1.2.0" and gives three parts; a text without "-" is kept whole, and
    // an empty one gives no parts.
    return juce::StringArray::fromTokens(version.upToFirstOccurrenceOf("-", false, false), ".", "");
}
} // namespace

int compareVersionStrings(const juce::String& a, const juce::String& b)
{
    const auto partsA = splitVersion(a);
    const auto partsB = splitVersion(b);

    for (int i = 0; i < juce::jmax(partsA.size(), partsB.size()); ++i)
    {
        const auto x = partsA[i].getIntValue(); // a missing part gives an empty text, so 0
        const auto y = partsB[i].getIntValue();

        if (x != y)
            return x < y ? -1 : 1;
    }

    return 0;
}

/** The built-in self-test, registered with JUCE's test list at start-up. */
class CompareVersionStringsTest : public juce::UnitTest
{
public:
    CompareVersionStringsTest() : juce::UnitTest("Compare version strings") {}

    void runTest() override
    {
        beginTest("Compare version strings");
        expect(compareVersionStrings("1.0.0", "1.0.0") == 0);
        expect(compareVersionStrings("2.0.0", "1.0.0") > 0);
        expect(compareVersionStrings("1.0.0", "2.0.0") < 0);
        expect(compareVersionStrings("1.0", "1.0.0") == 0);
        expect(compareVersionStrings("2.0", "1.15.1") > 0);
        expect(compareVersionStrings("1.15.1", "2.0") < 0);
        expect(compareVersionStrings("2.0.11", "1.15") > 0);
        expect(compareVersionStrings("1.15", "2.0.11") < 0);
        expect(compareVersionStrings("3.2.5.1", "3.2.5") > 0);
        expect(compareVersionStrings("", "0.0.0") == 0);
    }
};

static CompareVersionStringsTest compareVersionStringsTest;
} // namespace kp

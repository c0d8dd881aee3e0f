/*
 * Checks the parameter that stores a float without limits, and above all how it turns that float
 * into text. The unit string given at construction is a code that selects the format, so most of
 * the text checks are tables of unit, value and expected text. Some Q units also look at the
 * normalised value, which the plain class does not offer, so a small subclass supplies one. The
 * other tests cover the refused setters, loading extreme numbers from XML, and cloning.
 */
#include "framework/core/parameters/FloatParameter.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace
{
/** A float parameter with a chosen normalised value, for the texts that depend on it. */
class NormalisableFloatParameter : public kp::FloatParameter
{
public:
    // The normalised value is fixed here and does not follow the plain value, so a test can
    // combine the two freely. The host index of -1 plays no part in the texts.
    NormalisableFloatParameter(const juce::String& unit, float value, float normalisedValue)
        : FloatParameter(-1, "q", "Q", unit, {}, value), normalised(normalisedValue)
    {
    }

    bool isNormalisable() const override { return true; }
    float getNormalisedValue() const override { return normalised; }

private:
    float normalised;
};

// One value and the two texts it gives: withUnit is expected from getValueText(true), withoutUnit
// from getValueText(false).
struct TextCase
{
    const char* unit;
    float value;
    const char* withUnit;
    const char* withoutUnit;
};

// The unit can change the scale as well as the suffix. 1500 Hz is divided by 1000 and shown as
// "1.50 kHz", and 0.25 s becomes "250 ms", but without the unit both keep their own scale, "1500"
// and "0.250", as there would be nothing to tell the scales apart. Zero seconds stays "0.0 s".
// Some codes replace a number by a word: -1000 dB and below is "-oo" or "Off", while -999.9 is
// still a number. Some, such as "+%" and the ratios, give the same text in both forms.
const TextCase textCases[] = {
    {"Hz", 440.0f, "440 Hz", "440"},
    {"Hz", 1500.0f, "1.50 kHz", "1500"},
    {"Hz", 12500.0f, "12.5 kHz", "12500"},
    {"s", 0.25f, "250 ms", "0.250"},
    {"s", 0.005f, "5.00 ms", "0.005"},
    {"s", 1.5f, "1.50 s", "1.50"},
    {"s", 0.0f, "0.0 s", "0.0"},
    {"dB", -0.5f, "-0.5 dB", "-0.5"},
    {"dB", -1000.0f, "-oo", "-oo"},
    {"dB", -2000.0f, "-oo", "-oo"},
    {"dB-off", -1000.0f, "Off", "Off"},
    {"dB-off", -999.9f, "-999.9 dB", "-999.9"},
    {"dB-2digit", -0.5f, "-0.50 dB", "-0.50"},
    {"dB-3digit", -0.5f, "-0.500 dB", "-0.500"},
    {"dB-3digit", -1000.0f, "-oo", "-oo"},
    {"dB-clip", 0.5f, "Off", "Off"},
    {"dB-clip", 0.0f, "0.0 dB", "0.0"},
    {"dB-clip", -3.26f, "-3.3 dB", "-3.3"},
    {"+%", 0.0f, "Original", "Original"},
    {"+%", 25.0f, "+25 %", "+25 %"},
    {"+%", -40.0f, "-40 %", "-40 %"},
    {"%LR", -25.0f, "L 25.0", "25.0"},
    {"%LR", 25.0f, "R 25.0", "25.0"},
    {"%LR", 0.0f, "0", "0.0"},
    {"slks-ratio", 4.0f, "4.0:1", "4.0:1"},
    {"slks-ratio", 10.0f, "10.0:1", "10.0:1"},
    {"slks-ratio", 10.5f, "Limit", "Limit"},
    {"dbx160-ratio", 4.0f, "4.0:1", "4.0:1"},
    {"dbx160-ratio", 20.0f, "Limit", "Limit"},
    {"dbx160-ratio", 20.5f, "Limit", "Limit"},
    {"dbx160-ratio", 30.0f, "-3.3:1", "-3.3:1"},
    {"volts", 1.26f, "1.3 V", "1.3"},
    {"x", 2.0f, "2.00 x", "2.00"},
    {"", 2.0f, "2.00", "2.00"},
    {"ms", 0.25f, "0.250 ms", "0.250"},
    {"Qs", 0.707f, "0.71", "0.71"},
    {"Qxl", 2.0f, "2.00", "2.00"},
};

TEST(FloatParameter, ValueTextFollowsTheUnitCode)
{
    for (const auto& c : textCases)
    {
        SCOPED_TRACE(testing::Message() << c.unit << " " << c.value);
        kp::FloatParameter parameter(-1, "p", "P", c.unit, {}, c.value);
        EXPECT_EQ(parameter.getValueText(true), juce::String(c.withUnit));
        EXPECT_EQ(parameter.getValueText(false), juce::String(c.withoutUnit));
    }
}

TEST(FloatParameter, QTextsNameTheEndsOfTheNormalisedRange)
{
    struct QCase
    {
        const char* unit;
        float normalised;
        const char* text;
    };

    // The plain value is 1.5 throughout, so only the normalised value decides between a name and a
    // number. "Qs" names just its lower end, so at 1.0 it still shows "1.50", while "Qxl" and
    // "Qxh" name both ends.
    const QCase cases[] = {
        {"Qs", 0.0f, "Shelf"}, {"Qs", 1.0f, "1.50"},  {"Qxl", 0.0f, "L-Shelf"},
        {"Qxl", 1.0f, "HPF"},  {"Qxl", 0.5f, "1.50"}, {"Qxh", 0.0f, "H-Shelf"},
        {"Qxh", 1.0f, "LPF"},  {"Qxh", 0.5f, "1.50"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.unit << " at " << c.normalised);
        NormalisableFloatParameter parameter(c.unit, 1.5f, c.normalised);
        EXPECT_EQ(parameter.getValueText(true), juce::String(c.text));
    }
}

TEST(FloatParameter, KeepsAnyValueAndHasNoNormalisedFormOrSteps)
{
    kp::FloatParameter parameter(3, "gain", "Gain", "dB", "g", 1.0f);

    EXPECT_EQ(parameter.getType(), 3);
    EXPECT_FALSE(parameter.isNormalisable());
    EXPECT_FALSE(parameter.isDiscrete());
    // The value is already 1.0, so nothing changes and the result is false. The next call shows
    // that there is no upper limit.
    EXPECT_FALSE(parameter.setValue(1.0f));
    EXPECT_TRUE(parameter.setValue(1.0e30f));
    EXPECT_EQ(parameter.getValue(), 1.0e30f);
    EXPECT_EQ(parameter.getDefaultValue(), 1.0f);
    EXPECT_EQ(parameter.getUnit(), "dB");

    // These setters have no meaning for this class. They report no change, the matching getters
    // answer 0, and the plain value of 1.0e30 set above survives.
    EXPECT_FALSE(parameter.setNormalisedValue(0.5f));
    EXPECT_FALSE(parameter.setIndex(2));
    EXPECT_EQ(parameter.getNormalisedValue(), 0.0f);
    EXPECT_EQ(parameter.getIndex(), 0);
    EXPECT_EQ(parameter.getNumSteps(), 0);
    EXPECT_EQ(parameter.getValue(), 1.0e30f);
}

TEST(FloatParameter, LoadsOutOfRangeValuesAsGivenButNaNAsTheDefault)
{
    kp::FloatParameter parameter(-1, "gain", "Gain", "dB", {}, -6.0f);

    struct LoadCase
    {
        const char* text;
        float expected;
    };

    // Numbers beyond the float range, infinity included, end at the largest finite float of the
    // same sign. Spaces around a number are accepted. The parameter is shared by all cases, so
    // "nan" arrives while -1.0e30 is stored and must replace it with the default, -6.
    const LoadCase cases[] = {
        {"12.5", 12.5f},
        {"-1e30", -1.0e30f},
        {"nan", -6.0f},
        {"inf", std::numeric_limits<float>::max()},
        {"-1e300", std::numeric_limits<float>::lowest()},
        {" 3 ", 3.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        juce::XmlElement xml("parameter");
        xml.setAttribute("name", "gain");
        xml.setAttribute("user_value", c.text);
        ASSERT_TRUE(parameter.loadFromXml(xml).wasOk());
        EXPECT_EQ(parameter.getValue(), c.expected);
    }
}

TEST(FloatParameter, CloneCopiesTheValueButNotTheOwner)
{
    kp::FloatParameter parameter(2, "gain", "Gain", "dB", "main", -6.0f);
    parameter.setValue(3.0f);
    parameter.getProperties().setValue("key", 7);

    std::unique_ptr<kp::Parameter> copy(parameter.clone());
    EXPECT_EQ(copy->getType(), 3);
    EXPECT_EQ(copy->getValue(), 3.0f);
    // The default is copied separately from the value: the copy holds 3 but would still fall back
    // to -6.
    EXPECT_EQ(copy->getDefaultValue(), -6.0f);
    EXPECT_EQ(copy->getUnit(), "dB");
    EXPECT_EQ(copy->getGroup(), "main");
    EXPECT_EQ(copy->getProperties().getIntValue("key"), 7);
    EXPECT_EQ(copy->getOwner(), nullptr);

    // Changing the copy must not reach the original, which keeps its 3.
    copy->setValue(9.0f);
    EXPECT_EQ(parameter.getValue(), 3.0f);
}
} // namespace

/*
 * Stores a plain float without limits and turns it into display text. Writes go through
 * storeValue, which subclasses can also call after limiting or converting their input.
 * getValueText tests the unit code case by case and falls back to a general number format; some
 * codes replace special values or ends of the travel with words.
 */
#include "framework/core/parameters/FloatParameter.h"

#include "framework/core/util/FormatNumber.h"

namespace kp
{
namespace
{
constexpr float offLevelDb = -1000.0f;

juce::String withDecimals(float value, int decimals)
{
    return juce::String(value, decimals);
}

/** The unit after a number, with a blank only when the text ends in a digit ("440 Hz" but
    "1.50 kHz"). */
juce::String appendUnit(const juce::String& text, const juce::String& unit)
{
    const auto blank = juce::CharacterFunctions::isDigit(text.getLastCharacter());
    return text + (blank ? " " : "") + unit;
}
} // namespace

FloatParameter::FloatParameter(int hostIndex, const juce::String& id, const juce::String& name,
                               const juce::String& unit_, const juce::String& group,
                               float defaultValue_)
    : Parameter(hostIndex, id, name, group), unit(unit_), defaultValue(defaultValue_),
      value(defaultValue_)
{
}

Parameter* FloatParameter::clone() const
{
    return new FloatParameter(*this);
}

int FloatParameter::getType() const
{
    return typeId;
}

bool FloatParameter::isNormalisable() const
{
    return false;
}

bool FloatParameter::isDiscrete() const
{
    return false;
}

bool FloatParameter::setValue(float newValue)
{
    return storeValue(newValue);
}

bool FloatParameter::storeValue(float newValue) noexcept
{
    // A NaN equals nothing, itself included, so storing one reports a change every time.
    if (value == newValue)
        return false;

    value = newValue;
    return true;
}

float FloatParameter::getValue() const
{
    return value;
}

float FloatParameter::getDefaultValue() const
{
    return defaultValue;
}

juce::String FloatParameter::getUnit() const
{
    return unit;
}

juce::String FloatParameter::getValueText(bool withUnit) const
{
    const auto v = getValue();
    // The -1 matches neither end of the travel, so a parameter without a normalised form shows
    // numbers where the Q codes below would show a filter name.
    const auto n = isNormalisable() ? getNormalisedValue() : -1.0f;
    const auto& u = unit;

    if (u == "Hz" || u == "s")
    {
        const auto text = formatNumber(v, withUnit && u == "Hz", withUnit && u == "s");

        return withUnit ? appendUnit(text, u) : text;
    }

    if (u == "Qs")
        return n == 0.0f ? "Shelf" : withDecimals(v, 2);

    if (u == "Qxl" || u == "Qxh")
    {
        if (n == 0.0f)
            return u == "Qxl" ? "L-Shelf" : "H-Shelf";

        if (n == 1.0f)
            return u == "Qxl" ? "HPF" : "LPF";

        return withDecimals(v, 2);
    }

    if (u == "dB" || u == "dB-off" || u == "dB-2digit" || u == "dB-3digit")
    {
        // Tested before formatting, so that -1000 and anything below it reads as a word or symbol
        // instead of a level.
        if (v <= offLevelDb)
            return u == "dB-off" ? "Off" : "-oo";

        const auto text = u == "dB-3digit"   ? formatNumber(v)
                          : u == "dB-2digit" ? formatNumberShort(v)
                                             : withDecimals(v, 1);
        return withUnit ? text + " dB" : text;
    }

    if (u == "dB-clip")
    {
        // Only values above 0 read as off; 0 itself shows as "0.0 dB".
        if (v > 0.0f)
            return "Off";

        return withDecimals(v, 1) + (withUnit ? " dB" : "");
    }

    // The sign and percent sign appear whatever withUnit says: 25 gives "+25 %".
    if (u == "+%")
        return v == 0.0f ? juce::String("Original") : juce::String::formatted("%+.0f %%", v);

    if (u == "%LR")
    {
        // The sign becomes the side letter, so the number is formatted without it. Without the
        // unit the side is left out as well.
        const auto text = formatNumber(std::abs(v));

        if (!withUnit)
            return text;

        if (v < 0.0f)
            return "L " + text;

        return v > 0.0f ? "R " + text : juce::String("0");
    }

    if (u == "slks-ratio")
        return v > 10.0f ? juce::String("Limit") : withDecimals(v, 1) + ":1";

    if (u == "dbx160-ratio")
    {
        if (v < 20.0f)
            return withDecimals(v, 1) + ":1";

        if (v < 21.0f)
            return "Limit";

        // From 21 up the ratio is negative: 25 gives 1 / (5 * -0.03) = -6.67, shown as "-6.7:1".
        // The "Limit" band from 20 to 21 also keeps the divisor away from zero.
        const auto ratio = 1.0f / ((v - 20.0f) * -0.03f);
        return withDecimals(ratio, 1) + ":1";
    }

    if (u == "volts")
        return withDecimals(v, 1) + (withUnit ? " V" : "");

    // Reached by an empty unit and by codes not handled above, which are appended as they stand.
    const auto text = formatNumber(v);

    return withUnit && u.isNotEmpty() ? appendUnit(text, u) : text;
}
} // namespace kp

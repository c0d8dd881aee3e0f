#include "framework/core/util/NumberText.h"

#include <limits>

namespace kp
{
namespace
{
bool isDigit(char c) noexcept
{
    return c >= '0' && c <= '9';
}

/** Steps over a run of digits; false when more than maxDigits follow the leading zeros. */
bool skipDigits(const char*& p, int maxDigits) noexcept
{
    while (*p == '0')
        ++p;

    int numDigits = 0;

    for (; isDigit(*p); ++p)
        if (++numDigits > maxDigits)
            return false;

    return true;
}

/** Steps over the number at p (digits, fraction, exponent); false when it is out of range. */
bool skipNumber(const char*& p, int maxIntegerDigits) noexcept
{
    if (!skipDigits(p, maxIntegerDigits))
        return false;

    if (*p == '.')
        for (++p; isDigit(*p); ++p)
        {
        }

    if (*p == 'e' || *p == 'E')
    {
        ++p;

        if (*p == '+' || *p == '-')
            ++p;

        return skipDigits(p, NumberText::maxExponentDigits);
    }

    return true;
}
} // namespace

bool NumberText::isLeadingNumberInRange(juce::StringRef text) noexcept
{
    const char* p = text.text.getAddress();

    while (juce::CharacterFunctions::isWhitespace((juce::juce_wchar)(unsigned char)*p))
        ++p;

    if (*p == '+' || *p == '-')
        ++p;

    return skipNumber(p, std::numeric_limits<int>::max());
}

bool NumberText::areJsonNumbersInRange(juce::StringRef json) noexcept
{
    for (const char* p = json.text.getAddress(); *p != 0;)
    {
        if (*p == '"')
        {
            for (++p; *p != 0 && *p != '"'; ++p)
                if (*p == '\\' && p[1] != 0)
                    ++p;

            if (*p == '"')
                ++p;
        }
        else if (isDigit(*p))
        {
            if (!skipNumber(p, NumberText::maxIntegerDigits))
                return false;
        }
        else if (*p == '-')
        {
            // JUCE's reader takes whatever follows a minus sign, past white space, for a digit.
            for (++p; juce::CharacterFunctions::isWhitespace((juce::juce_wchar)(unsigned char)*p); ++p)
            {
            }

            if (!isDigit(*p))
                return false;
        }
        else
        {
            ++p;
        }
    }

    return true;
}
} // namespace kp

/*
 * Splits a text into fields at a separator character and joins fields with it again. Nothing is
 * escaped, so a field must not contain the separator if it is to come back whole.
 */
#include "framework/presets/DelimitedMessage.h"

namespace kp
{
DelimitedMessage DelimitedMessage::fromString(const juce::String& text, juce::juce_wchar separator)
{
    DelimitedMessage message(separator);

    if (text.isNotEmpty())
    {
        // The piece after the last separator counts too: "a;;b;" split at ";" gives "a", "", "b"
        // and "".
        for (int start = 0;;)
        {
            const auto end = text.indexOfChar(start, separator);

            if (end < 0)
            {
                message.fields.add(text.substring(start));
                break;
            }

            message.fields.add(text.substring(start, end));
            start = end + 1;
        }
    }

    return message;
}

DelimitedMessage& DelimitedMessage::add(const juce::String& field)
{
    fields.add(field);
    return *this;
}

DelimitedMessage& DelimitedMessage::add(juce::int64 number)
{
    return add(juce::String(number));
}

juce::String DelimitedMessage::toString() const
{
    return fields.joinIntoString(juce::String::charToString(separator));
}
} // namespace kp

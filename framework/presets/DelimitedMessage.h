#pragma once

#include <juce_core/juce_core.h>

namespace kp
{
/** A list of text fields carried as one text, joined by a separator character: nothing for no
    field, the field itself for one, else the fields joined by the separator. The same type
    splits a received text at the separator. A value type. */
class DelimitedMessage
{
public:
    explicit DelimitedMessage(juce::juce_wchar separatorToUse) : separator(separatorToUse) {}

    /** Splits text at the separator; an empty text gives no field. */
    static DelimitedMessage fromString(const juce::String& text, juce::juce_wchar separator);

    DelimitedMessage& add(const juce::String& field);
    DelimitedMessage& add(juce::int64 number);

    int size() const noexcept { return fields.size(); }
    const juce::String& operator[](int index) const noexcept { return fields.getReference(index); }
    const juce::StringArray& getFields() const noexcept { return fields; }

    juce::String toString() const;

private:
    juce::juce_wchar separator;
    juce::StringArray fields;
};
} // namespace kp

/*
 * Joins fields with a semicolon and splits the text again, requiring the same list both ways. Two
 * edges matter: an empty text gives no fields, not one empty field, while a;;b keeps its empty
 * middle field. Numbers are added as decimal text.
 */
#include "framework/presets/DelimitedMessage.h"

#include <gtest/gtest.h>

namespace
{
TEST(DelimitedMessageTest, JoinsFieldsAndSplitsThemBack)
{
    const std::vector<std::pair<juce::StringArray, juce::String>> cases{
        {{}, ""},
        {{"pm_do"}, "pm_do"},
        {{"pm_bi", "3"}, "pm_bi;3"},
        {{"pm_pm", "0", "3", "1"}, "pm_pm;0;3;1"},
        {{"a", "", "b"}, "a;;b"},
    };

    for (const auto& [fields, text] : cases)
    {
        kp::DelimitedMessage message(';');

        for (const auto& field : fields)
            message.add(field);

        EXPECT_EQ(message.toString(), text);
        EXPECT_EQ(kp::DelimitedMessage::fromString(text, ';').getFields(), fields) << text;
    }

    EXPECT_EQ(kp::DelimitedMessage(';').add("pm_pi").add(0).add((juce::int64)3).toString(),
              "pm_pi;0;3");
}
} // namespace

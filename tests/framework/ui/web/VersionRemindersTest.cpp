/*
 * Checks how answers to a version offer are stored in an XML properties file and read back. Tests
 * either store an answer through one object and ask a second one, or write the file by hand and
 * ask about it. The time is passed in with each call, so due dates are tested without waiting.
 */
#include "framework/ui/web/VersionReminders.h"

#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace
{
constexpr juce::int64 now = 1800000000000;

class VersionRemindersTest : public testing::Test
{
protected:
    juce::File remindFile() const { return folder.getChildFile("versioncheck.xml"); }

    // Writes the entry for the step from 1.0.8 to 1.0.9, the one looked up when 1.0.9 is offered.
    // The value goes in unescaped, so it must not contain XML special characters.
    void writeStoredValue(const juce::String& value)
    {
        remindFile().replaceWithText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                     "  <VALUE name=\"nextUpdateFrom_1.0.8_To_1.0.9\" val=\"" + value + "\"/>\n"
                                     "</PROPERTIES>\n");
    }

    zeltest::TemporaryFolder folder;
};

TEST_F(VersionRemindersTest, RemindLaterWaitsADayAndIsWrittenWhenTheObjectGoes)
{
    {
        // The block matters: the file is written when this object is destroyed, and the lines
        // after it read that file.
        kp::VersionReminders reminders(remindFile());
        EXPECT_TRUE(reminders.shouldOffer("1.0.9", now));
        reminders.remindLater("1.0.9", now);
    }

    const auto xml = juce::parseXML(remindFile());
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "PROPERTIES");
    const auto* value = xml->getChildByAttribute("name", "nextUpdateFrom_1.0.8_To_1.0.9");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->getStringAttribute("val"), juce::String(now + 86400000));

    kp::VersionReminders reminders(remindFile());
    // The due time itself counts as due: one millisecond earlier is refused. Version 1.0.10 has no
    // entry, so it is offered at once.
    EXPECT_FALSE(reminders.shouldOffer("1.0.9", now + 86399999));
    EXPECT_TRUE(reminders.shouldOffer("1.0.9", now + 86400000));
    EXPECT_TRUE(reminders.shouldOffer("1.0.10", now));
}

TEST_F(VersionRemindersTest, ASkippedVersionIsNeverOfferedAgainButALaterOneIs)
{
    kp::VersionReminders(remindFile()).skip("1.0.9");

    kp::VersionReminders reminders(remindFile());
    // Refused even at the largest possible time, so a skip cannot be a reminder with a distant
    // date.
    EXPECT_FALSE(reminders.shouldOffer("1.0.9", std::numeric_limits<juce::int64>::max()));
    EXPECT_TRUE(reminders.shouldOffer("1.0.10", now));
}

TEST_F(VersionRemindersTest, NoAnswerWritesNothing)
{
    kp::VersionReminders(remindFile()).shouldOffer("1.0.9", now);
    EXPECT_FALSE(remindFile().exists());
}

struct StoredValueCase
{
    const char* stored;
    bool offered;
};

class VersionRemindersStoredValueTest : public VersionRemindersTest,
                                        public testing::WithParamInterface<StoredValueCase>
{
};

TEST_P(VersionRemindersStoredValueTest, ReadsTheStoredValueStrictly)
{
    writeStoredValue(GetParam().stored);
    EXPECT_EQ(kp::VersionReminders(remindFile()).shouldOffer("1.0.9", now), GetParam().offered) << GetParam().stored;
}

// Taken as a time, -1 would be long past, yet it must block the offer. A later time blocks too,
// while an earlier one does not. Text, a number too large for 64 bits and an empty value all count
// as no reminder.
INSTANTIATE_TEST_SUITE_P(Values, VersionRemindersStoredValueTest,
                         testing::Values(StoredValueCase { "-1", false },
                                         StoredValueCase { "1900000000000", false },
                                         StoredValueCase { "1700000000000", true },
                                         StoredValueCase { "garbage", true },
                                         StoredValueCase { "99999999999999999999999999", true },
                                         StoredValueCase { "", true }));

TEST_F(VersionRemindersTest, AnUnreadableFileCountsAsEmpty)
{
    remindFile().replaceWithText("<PROPERTIES><VALUE name=");
    EXPECT_TRUE(kp::VersionReminders(remindFile()).shouldOffer("1.0.9", now));
}
} // namespace

/*
 * Follows one label through the core's source name: setSource updates it directly, while the bank
 * prefix is switched on and then drawn by an explicit refresh.
 */
#include "CarerTestCore.h"
#include "framework/ui/binders/CurrentPresetNameDisplayCarer.h"

namespace
{
using CurrentPresetNameDisplayCarerTest = carertest::CarerTest;

TEST_F(CurrentPresetNameDisplayCarerTest, ShowsThePresetNameAfterItsBankWhenAsked)
{
    juce::Label label;
    kp::CurrentPresetNameDisplayCarer carer(*core, label);
    carer.setSeparator(" - ");
    carer.refresh();

    core->setSource("Factory", "Slapback", "7", true);
    EXPECT_EQ(label.getText(), "Slapback");

    carer.setShowsBank(true);
    carer.refresh();
    EXPECT_EQ(label.getText(), "Factory - Slapback");

    core->setSource({}, "From a file", {}, true);
    EXPECT_EQ(label.getText(), "From a file") << "no bank, no separator";

    // The label is not checked after this call. The new name is written into the state XML, and
    // the text is compared once that state is loaded back.
    core->getSetup()->setSourcePresetName("Loaded");
    std::unique_ptr<juce::XmlElement> state(core->createStateXml(kp::PluginCore::undoStateMode));
    ASSERT_TRUE(core->setStateFromXml(*state, kp::PluginCore::undoStateMode).wasOk());
    EXPECT_EQ(label.getText(), "Loaded") << "a state load refreshes the label";
}
} // namespace

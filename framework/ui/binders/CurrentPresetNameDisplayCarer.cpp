/*
 * Rebuilds the label's text from the source names in the core's setup at every refresh.
 */
#include "framework/ui/binders/CurrentPresetNameDisplayCarer.h"

#include "framework/core/setup/PluginSetup.h"

namespace kp
{
CurrentPresetNameDisplayCarer::CurrentPresetNameDisplayCarer(PluginCore& core,
                                                             juce::Label& labelToCare)
    : PluginWidgetCarer(core), label(labelToCare)
{
}

void CurrentPresetNameDisplayCarer::refreshWidget()
{
    const auto* setup = getCore().getSetup();
    // Stays empty without a setup, which clears the label.
    juce::String text;

    if (setup != nullptr)
    {
        text = setup->getSourcePresetName();

        // An empty bank name drops the separator too, so the text does not start with a stray one.
        if (showsBank && setup->getSourceBankName().isNotEmpty())
            text = setup->getSourceBankName() + separator + text;
    }

    label.setText(text, juce::dontSendNotification);
}
} // namespace kp

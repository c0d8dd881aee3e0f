#include "framework/ui/lookandfeel/TransparentLookAndFeel.h"

namespace kp
{
const juce::Array<int>& TransparentLookAndFeel::getTransparentColourIds()
{
    // JUCE's standard colour ids: buttons, text editors and the caret, labels, scroll bars,
    // tree views, pop-up menus, combo boxes, list boxes, sliders, windows, alert windows,
    // progress bars, tooltips, tabs, property components, toolbars, hyperlinks, groups and
    // the lasso.
    static const juce::Array<int> ids{
        0x1000100, 0x1000101, 0x1000103, 0x1000102, 0x1006501, 0x1006502, 0x1006503, 0x1000200,
        0x1000201, 0x1000202, 0x1000203, 0x1000205, 0x1000206, 0x1000207, 0x1000204, 0x1000280,
        0x1000281, 0x1000282, 0x1000300, 0x1000400, 0x1000501, 0x1000500, 0x1000502, 0x1000503,
        0x1000504, 0x1000505, 0x1000700, 0x1000600, 0x1000601, 0x1000800, 0x1000900, 0x1000d00,
        0x1000c00, 0x1000a00, 0x1000b00, 0x1000e00, 0x1008300, 0x1008301, 0x100e401, 0x100e402,
        0x100e403, 0x100e801, 0x100e803, 0x1002800, 0x1002810, 0x1002820, 0x1001200, 0x1001300,
        0x1001310, 0x1001311, 0x1001312, 0x1001400, 0x1001500, 0x1001600, 0x1001700, 0x1005700,
        0x1005701, 0x1001800, 0x1001810, 0x1001820, 0x1001900, 0x1001a00, 0x1001b00, 0x1001c00,
        0x1001c10, 0x1005800, 0x1005801, 0x1005812, 0x1005814, 0x1003200, 0x1003210, 0x1003220,
        0x1003230, 0x1003240, 0x1003250, 0x1004010, 0x1004013, 0x1004011, 0x1004012, 0x1001f00,
        0x1005400, 0x1005410, 0x1000af0, 0x1000af1, 0x1000540, 0x1000541, 0x1000440, 0x1000441,
        0x1005000, 0x1005001, 0x1005002, 0x1005003, 0x1005004, 0x1005005, 0x1005006, 0x1005007,
        0x1005008, 0x1004500, 0x1004502, 0x1004503, 0x1004504, 0x1004505, 0x1007000, 0x1007001,
        0x100ad00, 0x100ad01, 0x1004100, 0x1000850,
    };
    return ids;
}

TransparentLookAndFeel::TransparentLookAndFeel()
{
    for (const auto id : getTransparentColourIds())
        setColour(id, juce::Colours::transparentBlack);
}

juce::AlertWindow* TransparentLookAndFeel::createAlertWindow(
    const juce::String& title, const juce::String& message, const juce::String& button1,
    const juce::String& button2, const juce::String& button3, juce::MessageBoxIconType iconType,
    int numButtons, juce::Component* associatedComponent)
{
    // The caller shows and runs the window: it needs its buttons to be dismissed. The first
    // answers to return and the last, which gives 0, to escape.
    auto* window = new juce::AlertWindow(title, message, iconType, associatedComponent);
    const juce::String texts[] = {button1, button2, button3};
    numButtons = juce::jlimit(1, 3, numButtons);

    for (int i = 0; i < numButtons; ++i)
    {
        const auto isLast = i == numButtons - 1;
        window->addButton(texts[i], isLast ? 0 : i + 1,
                          i == 0 ? juce::KeyPress(juce::KeyPress::returnKey) : juce::KeyPress(),
                          isLast ? juce::KeyPress(juce::KeyPress::escapeKey) : juce::KeyPress());
    }

    return window;
}

juce::Label* TransparentLookAndFeel::createComboBoxTextBox(juce::ComboBox&)
{
    return new juce::Label();
}

juce::Button* TransparentLookAndFeel::createSliderButton(juce::Slider&, bool isIncrement)
{
    return new juce::TextButton(isIncrement ? "+" : "-");
}

juce::Label* TransparentLookAndFeel::createSliderTextBox(juce::Slider&)
{
    return new juce::Label();
}

juce::Slider::SliderLayout TransparentLookAndFeel::getSliderLayout(juce::Slider& slider)
{
    // JUCE divides by the slider area's size in absolute drags.
    juce::Slider::SliderLayout layout;
    layout.sliderBounds = slider.getLocalBounds();
    return layout;
}

juce::Font TransparentLookAndFeel::getTabButtonFont(juce::TabBarButton&, float height)
{
    return juce::Font(height);
}

juce::Button* TransparentLookAndFeel::createTabBarExtrasButton()
{
    return new juce::TextButton("tabs");
}

juce::Button* TransparentLookAndFeel::createFilenameComponentBrowseButton(const juce::String& text)
{
    return new juce::TextButton(text);
}

juce::Justification TransparentLookAndFeel::getSidePanelTitleJustification(juce::SidePanel&)
{
    return juce::Justification::centred;
}
} // namespace kp

#pragma once

#include "framework/ui/lookandfeel/FixedLookAndFeel.h"
#include "product/editor/lookandfeel/IconInProperties.h"

/** The product's look-and-feel, registered in the resource store as "/interface": a dark
    theme with light grey text and an orange accent, text in the store's "Myriad Pro"
    typefaces and icons from the store's drawables.

    Components tune it through their properties: "withHole" (bool) insets the content by
    holeBorder and gives knobs a rim; "font-height" sets a text button's font height (-1 keeps
    the default); the icon properties of IconInProperties put an icon on a button.

    Message thread only. The fonts are built once from the store, the drawables are looked up
    at each paint.
*/
class AppLookAndFeel : public kp::FixedLookAndFeel, public IconInProperties
{
public:
    /** Takes the typefaces from the store at once; a missing one leaves JUCE's default face
        at the same height. */
    explicit AppLookAndFeel(kp::StuffRepository& repository);

    /** The inset of the content of a widget in a hole. */
    static inline const juce::BorderSize<int> holeBorder{2};

    /** The component's "withHole" property, false when absent. */
    static bool hasHole(const juce::Component& component);

    /** Black with a 1-pixel frame around a 0xff333333 inner area, itself outlined faintly. */
    static void drawPanelBackground(juce::Graphics& g, juce::Rectangle<int> r);

    /** A tip text "*title* body | detail" laid out at most 300 pixels wide: an orange bold
        title line, the body in black, a red detail line; title and detail are optional. */
    juce::TextLayout createTooltipLayout(const juce::String& text) const;

    // Controls.
    bool areScrollbarButtonsVisible() override;
    void drawScrollbar(juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height,
                       bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                       bool isMouseOver, bool isMouseDown) override;
    void drawButtonBackground(juce::Graphics& g, juce::Button& button,
                              const juce::Colour& backgroundColour, bool isHighlighted,
                              bool isDown) override;
    juce::Font getTextButtonFont(juce::TextButton& button, int buttonHeight) override;
    void drawButtonText(juce::Graphics& g, juce::TextButton& button, bool isHighlighted,
                        bool isDown) override;
    void drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool isHighlighted,
                          bool isDown) override;
    void drawTickBox(juce::Graphics& g, juce::Component& component, float x, float y, float w,
                     float h, bool ticked, bool isEnabled, bool isHighlighted,
                     bool isDown) override;
    void drawComboBox(juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX,
                      int buttonY, int buttonW, int buttonH, juce::ComboBox& box) override;
    juce::Font getComboBoxFont(juce::ComboBox& box) override;
    juce::Label* createComboBoxTextBox(juce::ComboBox& box) override;
    void positionComboBoxText(juce::ComboBox& box, juce::Label& label) override;
    void drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height,
                          float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                          juce::Slider& slider) override;

    // Alert windows.
    juce::AlertWindow* createAlertWindow(const juce::String& title, const juce::String& message,
                                         const juce::String& button1, const juce::String& button2,
                                         const juce::String& button3,
                                         juce::MessageBoxIconType iconType, int numButtons,
                                         juce::Component* associatedComponent) override;
    void drawAlertBox(juce::Graphics& g, juce::AlertWindow& window,
                      const juce::Rectangle<int>& textArea, juce::TextLayout& layout) override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    // Popup menus.
    void drawPopupMenuBackground(juce::Graphics& g, int width, int height) override;
    void drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                           bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                           const juce::String& text, const juce::String& shortcutKeyText,
                           const juce::Drawable* icon, const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader(juce::Graphics& g, const juce::Rectangle<int>& area,
                                    const juce::String& sectionName) override;
    juce::Font getPopupMenuFont() override;

    // Tooltips.
    juce::Rectangle<int> getTooltipBounds(const juce::String& tipText, juce::Point<int> screenPos,
                                          juce::Rectangle<int> parentArea) override;
    void drawTooltip(juce::Graphics& g, const juce::String& text, int width, int height) override;

    // Windows.
    void drawCornerResizer(juce::Graphics& g, int w, int h, bool isMouseOver,
                           bool isMouseDragging) override;
    void fillResizableWindowBackground(juce::Graphics& g, int w, int h,
                                       const juce::BorderSize<int>& border,
                                       juce::ResizableWindow& window) override;
    void drawDocumentWindowTitleBar(juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                    int titleSpaceX, int titleSpaceW, const juce::Image* icon,
                                    bool drawTitleTextOnLeft) override;
    juce::Button* createDocumentWindowButton(int buttonType) override;
    void positionDocumentWindowButtons(juce::DocumentWindow& window, int titleBarX, int titleBarY,
                                       int titleBarW, int titleBarH, juce::Button* minimiseButton,
                                       juce::Button* maximiseButton, juce::Button* closeButton,
                                       bool positionTitleBarButtonsOnLeft) override;

    const juce::Font textButtonFont;
    const juce::Font toggleButtonFont;
    const juce::Font comboBoxFont;
    const juce::Font popupMenuFont;
    const juce::Font titleBarFont;
    const juce::Font alertFont;
    const juce::Font tooltipTitleFont;
    const juce::Font tooltipFont;

private:
    juce::Font createFont(const juce::String& typefaceName, float height) const;
    void drawStoreDrawable(juce::Graphics& g, const juce::String& key, juce::Rectangle<float> area,
                           juce::RectanglePlacement placement) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AppLookAndFeel)
};

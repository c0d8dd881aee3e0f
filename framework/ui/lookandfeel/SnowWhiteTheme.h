/*
 * Replaces parts of JUCE's V2 drawing for scroll bars, buttons, tick boxes, alert windows, menus,
 * combo boxes and window frames. JUCE components call the overrides while they lay out and paint
 * themselves, and hooks not overridden here keep their V2 behaviour. Several getters hand out
 * entries of one shared font array, so changing an entry alters every control that reads it. The
 * two static helpers need no instance, which lets other panels paint matching surfaces.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kp
{
/** The light, flat-bevelled look-and-feel of the framework's own windows: dialogs, message
    and wait panels, the new-version notice and the audio settings.

    One shared instance per process (getInstance); message thread only. The typefaces and
    fonts do not change after construction, so other panels may read them freely.
*/
class SnowWhiteTheme : public juce::LookAndFeel_V2
{
public:
    /** The palette shared by the framework's windows. */
    struct Palette
    {
        // Values are 0xAARRGGBB, all with alpha FF and so opaque. For example, accent 0xFFC1272D
        // is red 193, green 39, blue 45.
        static constexpr juce::uint32 background = 0xFFF1F0ED;
        static constexpr juce::uint32 shade = 0xFFDEDDDB;
        static constexpr juce::uint32 ink = 0xFF413B33;
        static constexpr juce::uint32 accent = 0xFFC1272D;
        static constexpr juce::uint32 dialogGrey = 0xFF5A5A5A;
        // Roughly 0.6 of each accent channel (193 to 115, 39 to 23, 45 to 27), so a new accent
        // needs a new value here too.
        static constexpr juce::uint32 tickShadow = 0xFF73171B;
        static constexpr juce::uint32 scrollbarGroove = 0xFFC9C8C6;
    };

    // The getters below index fonts directly with 0, 7 and 12 and no range check. 12 is the last
    // valid index, so a smaller count would make the alert window getters read past the end.
    static constexpr int numFonts = 13;

    SnowWhiteTheme();
    ~SnowWhiteTheme() override;

    /** The process-wide instance, created on first use and destroyed at exit. */
    static SnowWhiteTheme& getInstance();

    // Reference-counted pointers: a copy keeps its typeface alive independently of this object.
    juce::Typeface::Ptr regularTypeface, semiboldTypeface, boldTypeface;

    /** Ready-made fonts other panels read by index (1: notice texts, 12: alert windows). */
    juce::Font fonts[numFonts];

    /** A bevelled face over r, as the theme's buttons draw it. */
    static void drawBevelledButton(juce::Graphics&, juce::Rectangle<int> r, bool enabled, bool down,
                                   bool highlighted);

    /** A sunken field over r, as the theme's tick boxes and text fields draw it. */
    static void drawSunkenBox(juce::Graphics&, juce::Rectangle<float> r, float alpha);

    //==============================================================================
    int getMinimumScrollbarThumbSize(juce::ScrollBar&) override { return 22; }
    // Equals the minimum thumb length, so at the default width the shortest thumb area is 22 by
    // 22.
    int getDefaultScrollbarWidth() override { return 22; }
    int getScrollbarButtonSize(juce::ScrollBar&) override;
    // The thumb position and size run along the bar's long axis: y and height when vertical, x and
    // width when horizontal. The size can be 0, meaning no thumb is to be drawn.
    void drawScrollbar(juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height,
                       bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                       bool isMouseOver, bool isMouseDown) override;
    void drawScrollbarButton(juce::Graphics&, juce::ScrollBar&, int width, int height,
                             int buttonDirection, bool isScrollbarVertical, bool isMouseOverButton,
                             bool isButtonDown) override;

    void drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour&,
                              bool isMouseOverButton, bool isButtonDown) override;
    // JUCE also measures with this font when fitting a button's width to its text, so it affects
    // layout as well as painting.
    juce::Font getTextButtonFont(juce::TextButton&, int buttonHeight) override;
    void drawButtonText(juce::Graphics&, juce::TextButton&, bool isMouseOverButton,
                        bool isButtonDown) override;
    void drawToggleButton(juce::Graphics&, juce::ToggleButton&, bool isMouseOverButton,
                          bool isButtonDown) override;
    void drawTickBox(juce::Graphics&, juce::Component&, float x, float y, float w, float h,
                     bool ticked, bool isEnabled, bool isMouseOverButton,
                     bool isButtonDown) override;

    // The caller takes ownership of the returned window. numButtons says how many of the three
    // texts count.
    juce::AlertWindow* createAlertWindow(const juce::String& title, const juce::String& message,
                                         const juce::String& button1, const juce::String& button2,
                                         const juce::String& button3,
                                         juce::MessageBoxIconType iconType, int numButtons,
                                         juce::Component* associatedComponent) override;
    void drawAlertBox(juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                      juce::TextLayout&) override;
    // AlertWindow sizes itself from this font before drawAlertBox receives the finished text
    // layout. V2 also derives the title font from it.
    juce::Font getAlertWindowMessageFont() override { return fonts[12]; }
    juce::Font getAlertWindowFont() override { return fonts[12]; }

    void fillTextEditorBackground(juce::Graphics&, int width, int height,
                                  juce::TextEditor&) override;
    // Left empty because JUCE paints the outline after the background; V2's version would draw
    // over the field's own edge.
    void drawTextEditorOutline(juce::Graphics&, int, int, juce::TextEditor&) override {}

    void drawPopupMenuBackground(juce::Graphics&, int width, int height) override;
    // icon and textColour may be null and must be tested before use.
    void drawPopupMenuItem(juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator,
                           bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                           const juce::String& text, const juce::String& shortcutKeyText,
                           const juce::Drawable* icon, const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override { return fonts[0]; }

    // The button rectangle is the part of the box right of its label: a label ending at 150 in a
    // box 180 wide gives buttonX 150 and buttonW 30.
    void drawComboBox(juce::Graphics&, int width, int height, bool isButtonDown, int buttonX,
                      int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont(juce::ComboBox&) override { return fonts[7]; }

    void fillResizableWindowBackground(juce::Graphics&, int w, int h, const juce::BorderSize<int>&,
                                       juce::ResizableWindow&) override;
    // Suppresses the drawing alone; the window still reserves its border thickness.
    void drawResizableWindowBorder(juce::Graphics&, int, int, const juce::BorderSize<int>&,
                                   juce::ResizableWindow&) override
    {
    }
    void drawDocumentWindowTitleBar(juce::DocumentWindow&, juce::Graphics&, int w, int h,
                                    int titleSpaceX, int titleSpaceW, const juce::Image* icon,
                                    bool drawTitleTextOnLeft) override;
    // The window takes ownership of the returned button.
    juce::Button* createDocumentWindowButton(int buttonType) override;
    // A button pointer is null when the window lacks that button, so each needs a check before it
    // is placed.
    void positionDocumentWindowButtons(juce::DocumentWindow&, int titleBarX, int titleBarY,
                                       int titleBarW, int titleBarH, juce::Button* minimiseButton,
                                       juce::Button* maximiseButton, juce::Button* closeButton,
                                       bool positionTitleBarButtonsOnLeft) override;

    // The call-out box keeps cachedImage between paints and clears it when its outline changes, so
    // a null image means the background must be rendered again.
    void drawCallOutBoxBackground(juce::CallOutBox&, juce::Graphics&, const juce::Path&,
                                  juce::Image& cachedImage) override;

private:
    // An instance member, so the static drawing helpers cannot reach it.
    juce::Path tickShape;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SnowWhiteTheme)
};
} // namespace kp

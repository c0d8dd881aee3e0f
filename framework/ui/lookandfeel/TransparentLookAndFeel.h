/*
 * Fills in JUCE's widget drawing interface with empty bodies and value-initialised answers, so
 * widgets keep their behaviour while nothing is painted for them. The class derives straight from
 * juce::LookAndFeel, whose widget methods are largely abstract, and not from a ready-made
 * LookAndFeel_V class, so no stock drawing is inherited for them. Paint hooks do nothing, size and
 * layout queries answer zero or empty or leave geometry alone, and factories either answer null
 * or, where they are declared without a body here, build an object. What a widget paints itself,
 * without asking a hook, depends on the transparent colours instead.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kp
{
/** A look-and-feel that draws nothing: a component given it is invisible but still takes
    mouse input (a button laid over a sprite-drawn area, for instance). Every colour of JUCE's
    widgets is transparent black, every drawing operation is empty and every query answers a
    neutral value.

    Where a JUCE widget uses what a factory returns (text boxes and buttons of sliders and
    combo boxes, alert windows, browse and extra-tabs buttons), the factory returns a plain
    working object that, as a child, draws nothing either; a slider lays out over its whole
    area. Message thread only.
*/
class TransparentLookAndFeel : public juce::LookAndFeel
{
public:
    // Colours matter as much as the empty methods: juce::LookAndFeel::findColour answers opaque
    // black for an id that was never set, so a widget that paints with its own colour lookup would
    // show up black if its id were missing from the list below.
    TransparentLookAndFeel();

    /** The colour ids of JUCE's widgets that this look-and-feel makes transparent. */
    static const juce::Array<int>& getTransparentColourIds();

    // Button
    void drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour&, bool,
                              bool) override
    {
    }
    // The empty braces mean a different value for each return type: a default-constructed font
    // here, and elsewhere in the class 0 for a number, false for a bool, null for a pointer and an
    // empty path, rectangle or array. The font is a usable one, so code that measures text with it
    // gets ordinary widths.
    juce::Font getTextButtonFont(juce::TextButton&, int) override { return {}; }
    // TextButton::changeWidthToFitText takes this as the real width, so calling it would make the
    // button 0 pixels wide and leave nothing to click. Give buttons that use this look-and-feel
    // explicit bounds.
    int getTextButtonWidthToFitText(juce::TextButton&, int) override { return {}; }
    void drawButtonText(juce::Graphics&, juce::TextButton&, bool, bool) override {}
    void drawToggleButton(juce::Graphics&, juce::ToggleButton&, bool, bool) override {}
    void changeToggleButtonWidthToFitText(juce::ToggleButton&) override {}
    // The stock look-and-feels call this from drawToggleButton. With that one empty, this is
    // reached only by code that calls it directly, but it still needs a body because the base
    // method is abstract.
    void drawTickBox(juce::Graphics&, juce::Component&, float, float, float, float, bool, bool,
                     bool, bool) override
    {
    }
    void drawDrawableButton(juce::Graphics&, juce::DrawableButton&, bool, bool) override {}

    // ImageButton
    void drawImageButton(juce::Graphics&, juce::Image*, int, int, int, int, const juce::Colour&,
                         float, juce::ImageButton&) override
    {
    }

    // TextEditor
    void fillTextEditorBackground(juce::Graphics&, int, int, juce::TextEditor&) override {}
    // The editor paints its characters and selection itself, between the background hook and this
    // one, so it is the transparent colour ids, not these two empty methods, that keep typed text
    // from showing.
    void drawTextEditorOutline(juce::Graphics&, int, int, juce::TextEditor&) override {}
    juce::CaretComponent* createCaretComponent(juce::Component*) override { return {}; }

    // FileBrowserComponent
    const juce::Drawable* getDefaultFolderImage() override { return {}; }
    const juce::Drawable* getDefaultDocumentFileImage() override { return {}; }
    juce::AttributedString createFileChooserHeaderText(const juce::String&,
                                                       const juce::String&) override
    {
        return {};
    }
    void drawFileBrowserRow(juce::Graphics&, int, int, const juce::File&, const juce::String&,
                            juce::Image*, const juce::String&, const juce::String&, bool, bool, int,
                            juce::DirectoryContentsDisplayComponent&) override
    {
    }
    juce::Button* createFileBrowserGoUpButton() override { return {}; }
    void layoutFileBrowserComponent(juce::FileBrowserComponent&,
                                    juce::DirectoryContentsDisplayComponent*,
                                    juce::FilePreviewComponent*, juce::ComboBox*, juce::TextEditor*,
                                    juce::Button*) override
    {
    }

    // TreeView
    void drawTreeviewPlusMinusBox(juce::Graphics&, const juce::Rectangle<float>&, juce::Colour,
                                  bool, bool) override
    {
    }
    bool areLinesDrawnForTreeView(juce::TreeView&) override { return {}; }
    // Depth adds no offset: an item three levels down starts at 3 x 0 = 0 pixels, in line with its
    // root. An indent set with TreeView::setIndentSize takes precedence over this answer.
    int getTreeViewIndentSize(juce::TreeView&) override { return {}; }

    // BubbleComponent
    void drawBubble(juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>&,
                    const juce::Rectangle<float>&) override
    {
    }

    // AlertWindow
    juce::AlertWindow* createAlertWindow(const juce::String&, const juce::String&,
                                         const juce::String&, const juce::String&,
                                         const juce::String&, juce::MessageBoxIconType, int,
                                         juce::Component*) override;
    void drawAlertBox(juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>&,
                      juce::TextLayout&) override
    {
    }
    // No ComponentPeer style flag is set, so an alert box that uses this look-and-feel asks for no
    // title bar, no taskbar entry and no drop shadow.
    int getAlertBoxWindowFlags() override { return {}; }
    juce::Array<int> getWidthsForTextButtons(juce::AlertWindow&,
                                             const juce::Array<juce::TextButton*>&) override
    {
        return {};
    }
    int getAlertWindowButtonHeight() override { return {}; }
    juce::Font getAlertWindowTitleFont() override { return {}; }
    juce::Font getAlertWindowMessageFont() override { return {}; }
    juce::Font getAlertWindowFont() override { return {}; }

    // PopupMenu
    void drawPopupMenuBackgroundWithOptions(juce::Graphics&, int, int,
                                            const juce::PopupMenu::Options&) override
    {
    }
    void drawPopupMenuItemWithOptions(juce::Graphics&, const juce::Rectangle<int>&, bool,
                                      const juce::PopupMenu::Item&,
                                      const juce::PopupMenu::Options&) override
    {
    }
    void drawPopupMenuSectionHeaderWithOptions(juce::Graphics&, const juce::Rectangle<int>&,
                                               const juce::String&,
                                               const juce::PopupMenu::Options&) override
    {
    }
    juce::Font getPopupMenuFont() override { return {}; }
    void drawPopupMenuUpDownArrowWithOptions(juce::Graphics&, int, int, bool,
                                             const juce::PopupMenu::Options&) override
    {
    }
    // The two int references are outputs and are left as they came in, so the item size is
    // whatever the caller stored there before the call. A caller has to initialise both.
    void getIdealPopupMenuItemSizeWithOptions(const juce::String&, bool, int, int&, int&,
                                              const juce::PopupMenu::Options&) override
    {
    }
    int getMenuWindowFlags() override { return {}; }
    void drawMenuBarBackground(juce::Graphics&, int, int, bool, juce::MenuBarComponent&) override {}
    // A DocumentWindow::setMenuBar call that names no height falls back on this value, so the bar
    // gets no height unless one is passed.
    int getDefaultMenuBarHeight() override { return {}; }
    int getMenuBarItemWidth(juce::MenuBarComponent&, int, const juce::String&) override
    {
        return {};
    }
    juce::Font getMenuBarFont(juce::MenuBarComponent&, int, const juce::String&) override
    {
        return {};
    }
    void drawMenuBarItem(juce::Graphics&, int, int, int, const juce::String&, bool, bool, bool,
                         juce::MenuBarComponent&) override
    {
    }
    // Null is the answer even when the options name a parent component, so a menu opens as a
    // desktop window of its own and not inside that parent.
    juce::Component* getParentComponentForMenuOptions(const juce::PopupMenu::Options&) override
    {
        return {};
    }
    void preparePopupMenuWindow(juce::Component&) override {}
    bool shouldPopupMenuScaleWithTargetComponent(const juce::PopupMenu::Options&) override
    {
        return {};
    }
    // With 0 here and for the column separator below, items and columns lie edge to edge.
    int getPopupMenuBorderSizeWithOptions(const juce::PopupMenu::Options&) override { return {}; }
    void drawPopupMenuColumnSeparatorWithOptions(juce::Graphics&, const juce::Rectangle<int>&,
                                                 const juce::PopupMenu::Options&) override
    {
    }
    int getPopupMenuColumnSeparatorWidthWithOptions(const juce::PopupMenu::Options&) override
    {
        return {};
    }

    // ComboBox
    void drawComboBox(juce::Graphics&, int, int, bool, int, int, int, int, juce::ComboBox&) override
    {
    }
    juce::Font getComboBoxFont(juce::ComboBox&) override { return {}; }
    // The box takes ownership of the label and uses it at once without a null test, so each call
    // has to return a new object, neither null nor shared.
    juce::Label* createComboBoxTextBox(juce::ComboBox&) override;
    // ComboBox::resized leaves the placing of its label to this method. As nothing is done, the
    // label keeps the bounds it has, which are empty for a new one, and mouse clicks reach the box
    // itself.
    void positionComboBoxText(juce::ComboBox&, juce::Label&) override {}
    // Default options carry no target component, minimum width or item to keep visible, whereas
    // the stock versions derive all three from the box. The menu is therefore not tied to the
    // box's position or width.
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu(juce::ComboBox&, juce::Label&) override
    {
        return {};
    }
    void drawComboBoxTextWhenNothingSelected(juce::Graphics&, juce::ComboBox&,
                                             juce::Label&) override
    {
    }

    // Label
    void drawLabel(juce::Graphics&, juce::Label&) override {}
    // A label hands its painting to drawLabel above, so this font is never seen there; it still
    // counts for the text editor that an editable label opens.
    juce::Font getLabelFont(juce::Label&) override { return {}; }
    juce::BorderSize<int> getLabelBorderSize(juce::Label&) override { return {}; }

    // Slider
    void drawLinearSlider(juce::Graphics&, int, int, int, int, float, float, float,
                          juce::Slider::SliderStyle, juce::Slider&) override
    {
    }
    // Stock versions of drawLinearSlider call this method and the thumb method below. The override
    // above calls neither, so they exist to satisfy the abstract interface.
    void drawLinearSliderBackground(juce::Graphics&, int, int, int, int, float, float, float,
                                    juce::Slider::SliderStyle, juce::Slider&) override
    {
    }
    void drawLinearSliderThumb(juce::Graphics&, int, int, int, int, float, float, float,
                               juce::Slider::SliderStyle, juce::Slider&) override
    {
    }
    // The stock getSliderLayout insets the track by this radius to leave room for the thumb. Zero
    // agrees with the layout used here, which spans the whole slider.
    int getSliderThumbRadius(juce::Slider&) override { return {}; }
    void drawRotarySlider(juce::Graphics&, int, int, int, int, float, float, float,
                          juce::Slider&) override
    {
    }
    // Asked for by sliders of the IncDecButtons style, with the flag telling increment from
    // decrement. The slider owns the button and attaches its click handling to it, hence a real
    // object and not null.
    juce::Button* createSliderButton(juce::Slider&, bool) override;
    // Asked for when the slider has a text box. The slider owns the label, writes its value into
    // it and reads the user's edits back from it, so null would not do.
    juce::Label* createSliderTextBox(juce::Slider&) override;
    juce::ImageEffectFilter* getSliderEffect(juce::Slider&) override { return {}; }
    juce::Font getSliderPopupFont(juce::Slider&) override { return {}; }
    int getSliderPopupPlacement(juce::Slider&) override { return {}; }
    // The layout decides how mouse drags map to values, not only where pixels would go. A
    // default-constructed one has an empty slider rectangle and would leave a linear drag no track
    // length to be measured against, so this cannot be an empty answer like its neighbours.
    juce::Slider::SliderLayout getSliderLayout(juce::Slider&) override;

    // ResizableWindow
    void drawCornerResizer(juce::Graphics&, int, int, bool, bool) override {}
    // Only the picture of the frame goes: the border component that asks for it still exists and
    // still resizes the window when dragged. The same holds for the corner resizer above.
    void drawResizableFrame(juce::Graphics&, int, int, const juce::BorderSize<int>&) override {}
    void fillResizableWindowBackground(juce::Graphics&, int, int, const juce::BorderSize<int>&,
                                       juce::ResizableWindow&) override
    {
    }
    void drawResizableWindowBorder(juce::Graphics&, int, int, const juce::BorderSize<int>&,
                                   juce::ResizableWindow&) override
    {
    }

    // DocumentWindow
    void drawDocumentWindowTitleBar(juce::DocumentWindow&, juce::Graphics&, int, int, int, int,
                                    const juce::Image*, bool) override
    {
    }
    // DocumentWindow tests its title bar buttons for null, so the window simply has no close,
    // minimise or maximise button.
    juce::Button* createDocumentWindowButton(int) override { return {}; }
    void positionDocumentWindowButtons(juce::DocumentWindow&, int, int, int, int, juce::Button*,
                                       juce::Button*, juce::Button*, bool) override
    {
    }

    // TooltipWindow
    juce::Rectangle<int> getTooltipBounds(const juce::String&, juce::Point<int>,
                                          juce::Rectangle<int>) override
    {
        // An empty rectangle gives the tip window no size, so it covers nothing even while a tip
        // is due.
        return {};
    }
    void drawTooltip(juce::Graphics&, const juce::String&, int, int) override {}

    // TabbedButtonBar
    int getTabButtonSpaceAroundImage() override { return {}; }
    int getTabButtonOverlap(int) override { return {}; }
    // TabbedButtonBar sizes its tabs from this through TabBarButton::getBestTabLength. Tabs that
    // must have an area to click need a button class that overrides that method with a length of
    // its own.
    int getTabButtonBestWidth(juce::TabBarButton&, int) override { return {}; }
    // The rectangle reference is the tab's text area, from which stock versions cut the room for
    // the extra component. Here it is left whole, and the extra component gets empty bounds.
    juce::Rectangle<int> getTabButtonExtraComponentBounds(const juce::TabBarButton&,
                                                          juce::Rectangle<int>&,
                                                          juce::Component&) override
    {
        return {};
    }
    void drawTabButton(juce::TabBarButton&, juce::Graphics&, bool, bool) override {}
    juce::Font getTabButtonFont(juce::TabBarButton&, float) override;
    void drawTabButtonText(juce::TabBarButton&, juce::Graphics&, bool, bool) override {}
    void drawTabbedButtonBarBackground(juce::TabbedButtonBar&, juce::Graphics&) override {}
    void drawTabAreaBehindFrontButton(juce::TabbedButtonBar&, juce::Graphics&, int, int) override {}
    // The path stays as the caller passed it. TabBarButton::hitTest asks for this shape too; with
    // an empty path, only its plain rectangle test can accept a point.
    void createTabButtonShape(juce::TabBarButton&, juce::Path&, bool, bool) override {}
    void fillTabButtonShape(juce::TabBarButton&, juce::Graphics&, const juce::Path&, bool,
                            bool) override
    {
    }
    // The tab bar asks for this when its tabs do not fit, then owns the button and sets its click
    // handler, so null is not an option.
    juce::Button* createTabBarExtrasButton() override;

    // PropertyComponent
    void drawPropertyPanelSectionHeader(juce::Graphics&, const juce::String&, bool, int,
                                        int) override
    {
    }
    void drawPropertyComponentBackground(juce::Graphics&, int, int,
                                         juce::PropertyComponent&) override
    {
    }
    void drawPropertyComponentLabel(juce::Graphics&, int, int, juce::PropertyComponent&) override {}
    juce::Rectangle<int> getPropertyComponentContentPosition(juce::PropertyComponent&) override
    {
        // PropertyComponent::resized gives these bounds to its first child, normally the editor,
        // which then has no area for the mouse.
        return {};
    }
    int getPropertyPanelSectionHeaderHeight(const juce::String&) override { return {}; }

    // FilenameComponent
    juce::Button* createFilenameComponentBrowseButton(const juce::String&) override;
    // The combo box and browse button keep the bounds they have, so whoever wants them clickable
    // has to place them.
    void layoutFilenameComponent(juce::FilenameComponent&, juce::ComboBox*, juce::Button*) override
    {
    }

    // GroupComponent
    void drawGroupComponentOutline(juce::Graphics&, int, int, const juce::String&,
                                   const juce::Justification&, juce::GroupComponent&) override
    {
    }

    // TableHeaderComponent
    void drawTableHeaderBackground(juce::Graphics&, juce::TableHeaderComponent&) override {}
    void drawTableHeaderColumn(juce::Graphics&, juce::TableHeaderComponent&, const juce::String&,
                               int, int, int, bool, bool, int) override
    {
    }

    // CallOutBox
    void drawCallOutBoxBackground(juce::CallOutBox&, juce::Graphics&, const juce::Path&,
                                  juce::Image&) override
    {
    }
    int getCallOutBoxBorderSize(const juce::CallOutBox&) override { return {}; }
    float getCallOutBoxCornerSize(const juce::CallOutBox&) override { return {}; }

    // Toolbar
    void paintToolbarBackground(juce::Graphics&, int, int, juce::Toolbar&) override {}
    juce::Button* createToolbarMissingItemsButton(juce::Toolbar&) override { return {}; }
    void paintToolbarButtonBackground(juce::Graphics&, int, int, bool, bool,
                                      juce::ToolbarItemComponent&) override
    {
    }
    void paintToolbarButtonLabel(juce::Graphics&, int, int, int, int, const juce::String&,
                                 juce::ToolbarItemComponent&) override
    {
    }

    // ConcertinaPanel
    void drawConcertinaPanelHeader(juce::Graphics&, const juce::Rectangle<int>&, bool, bool,
                                   juce::ConcertinaPanel&, juce::Component&) override
    {
    }

    // ProgressBar
    void drawProgressBar(juce::Graphics&, juce::ProgressBar&, int, int, double,
                         const juce::String&) override
    {
    }
    // False is needed, not just neutral: ProgressBar passes it to setOpaque, and an opaque
    // component promises to fill its whole area. With drawProgressBar empty, nothing would repaint
    // what lies behind it.
    bool isProgressBarOpaque(juce::ProgressBar&) override { return {}; }

    // StretchableLayoutResizerBar
    void drawStretchableLayoutResizerBar(juce::Graphics&, int, int, bool, bool, bool) override {}

    // KeyMappingEditorComponent
    void drawKeymapChangeButton(juce::Graphics&, int, int, juce::Button&,
                                const juce::String&) override
    {
    }

    // AudioDeviceSelectorComponent
    void drawLevelMeter(juce::Graphics&, int, int, float) override {}

    // LassoComponent
    void drawLasso(juce::Graphics&, juce::Component&) override {}

    // SidePanel
    juce::Font getSidePanelTitleFont(juce::SidePanel&) override { return {}; }
    // juce::Justification is built from flags and has no default constructor, so empty braces
    // would not compile here.
    juce::Justification getSidePanelTitleJustification(juce::SidePanel&) override;
    juce::Path getSidePanelDismissButtonShape(juce::SidePanel&) override { return {}; }

    // ScrollBar
    bool areScrollbarButtonsVisible() override { return {}; }
    void drawScrollbarButton(juce::Graphics&, juce::ScrollBar&, int, int, int, bool, bool,
                             bool) override
    {
    }
    void drawScrollbar(juce::Graphics&, juce::ScrollBar&, int, int, int, int, bool, int, int, bool,
                       bool) override
    {
    }
    juce::ImageEffectFilter* getScrollbarEffect() override { return {}; }
    int getMinimumScrollbarThumbSize(juce::ScrollBar&) override { return {}; }
    // Viewport uses this thickness unless it was given one of its own, so its scroll bars take no
    // room and the viewed area gets the full width and height.
    int getDefaultScrollbarWidth() override { return {}; }
    int getScrollbarButtonSize(juce::ScrollBar&) override { return {}; }

    // LookAndFeel
    void drawSpinningWaitAnimation(juce::Graphics&, const juce::Colour&, int, int, int,
                                   int) override
    {
    }
    juce::Path getTickShape(float) override { return {}; }
    juce::Path getCrossShape(float) override { return {}; }
    std::unique_ptr<juce::DropShadower> createDropShadowerForComponent(juce::Component&) override
    {
        // A window that gets null here has no shadow windows around it; they would otherwise trace
        // the outline of something meant to be invisible.
        return {};
    }
    std::unique_ptr<juce::FocusOutline> createFocusOutlineForComponent(juce::Component&) override
    {
        // Keyboard focus still moves between components; it just leaves no visible mark.
        return {};
    }

private:
    // Components do not own their look-and-feel. This object has to outlive every component it is
    // set on, or be taken off them with setLookAndFeel(nullptr) before it is destroyed.
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TransparentLookAndFeel)
};
} // namespace kp

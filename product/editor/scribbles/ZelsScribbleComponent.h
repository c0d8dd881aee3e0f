#pragma once

#include "framework/ui/sprites/SpriteImage.h"
#include "product/engine/ZelsCoreListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class ZelsEditor;

/** One scribble note of the current setup, drawn as handwriting on a strip of tape. A drag
    moves it inside the editor's scribble area, the corner handle resizes it, a double click
    edits its text and a right click (or ctrl-click) opens its menu (text, size, duplicate,
    delete). Every edit goes to the family core; the component follows the core's
    notifications for its own note.

    Message thread only. The owning editor outlives it; menus and the text dialog do nothing
    once it is gone. */
class ZelsScribbleComponent : public juce::Component, public ZelsCoreListener
{
public:
    /** The heights a note is drawn between, in pixels. */
    static constexpr float minHeight = 17.0f;
    static constexpr float maxHeight = 42.0f;
    /** The longest text the dialog takes. */
    static constexpr int maxTextLength = 32;
    /** Longer texts are kept in the note but laid out and drawn only up to here. */
    static constexpr int maxDrawnTextLength = 256;
    /** Side of the resize handle in the bottom-right corner. */
    static constexpr int resizerSize = 16;

    /** Menu item ids. */
    enum MenuItem
    {
        setTextItem = 1,
        duplicateItem = 2,
        deleteItem = 3,
        tinyItem = 4,
        smallItem,
        normalItem,
        bigItem,
        hugeItem
    };

    /** Still without a size: the owner calls updateFromScribble after adding it. */
    ZelsScribbleComponent(int scribbleId, ZelsEditor* editor);
    ~ZelsScribbleComponent() override;

    /** Takes text, size and place from the note: centred on its position, scaled to its height
        (limited to minHeight..maxHeight). */
    void updateFromScribble();
    /** Opens the text dialog over the current text, without blocking. */
    void showTextDialog();
    /** Completion of the text dialog: on result 1 stores its text, trimmed and cut to
        maxTextLength; always deletes the dialog. Does nothing without a component. */
    static void textDialogClosed(int result, ZelsScribbleComponent* component);
    /** Runs a context-menu choice (0, a dismissed menu, does nothing). */
    void performMenuItem(int itemId);

    int getScribbleId() const noexcept { return scribbleId; }
    /** The note at the tape's own size. */
    juce::Rectangle<int> getNaturalBounds() const noexcept { return naturalBounds; }
    /** The open text dialog, or null. */
    juce::AlertWindow* getTextDialog() const noexcept { return textDialog.get(); }
    juce::Component& getResizer() noexcept { return *resizer; }

    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;
    void mouseDoubleClick(const juce::MouseEvent&) override;
    void paint(juce::Graphics&) override;
    void resized() override;

    void scribbleTextChanged(ZelsCore*, int id) override;
    void scribbleHeightChanged(ZelsCore*, int id) override;
    void scribblePositionChanged(ZelsCore*, int id) override;

private:
    bool isOwnEvent(const juce::MouseEvent&) const;
    void showMenu();
    /** The centre that keeps a note of these bounds inside dragArea (centred in it when the
        note is larger). */
    juce::Point<int> centreInDragArea(juce::Rectangle<int> bounds) const;
    void moveBy(juce::Point<int> offset);
    void resizeBy(juce::Point<int> offset);
    static void menuItemChosen(int result, ZelsScribbleComponent* component);

    const int scribbleId;
    ZelsEditor* const editor;
    kp::SpriteImage tapeStart, tapeMid, tapeEnd;
    juce::Font font;
    juce::String text;
    bool naturalWidthKnown = false;
    juce::Rectangle<int> naturalBounds;
    juce::AffineTransform fitTransform;
    std::unique_ptr<juce::Component> resizer;
    std::unique_ptr<juce::AlertWindow> textDialog;
    juce::Rectangle<int> boundsAtMouseDown;
    juce::Rectangle<int> dragArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZelsScribbleComponent)
};

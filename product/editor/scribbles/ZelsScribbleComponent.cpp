/*
 * Draws a note from three tape pictures with its text on top, and turns mouse gestures and menu
 * choices into edits. A gesture does not move the component itself: it calls a setter on the core,
 * and the listener callbacks bring the new values back and set the bounds. Text and tape are laid
 * out at the tape's natural size, and one transform scales them to the note's height. The menu and
 * the text dialog are asynchronous and end in static callbacks, which get null if the component
 * has gone.
 */
#include "product/editor/scribbles/ZelsScribbleComponent.h"

#include "framework/ui/widgets/MouseClicks.h"
#include "product/editor/family/ZelsEditor.h"
#include "product/editor/lookandfeel/ZelsAlertWindowLookAndFeel.h"
#include "product/editor/lookandfeel/ZelsPopupMenuLookAndFeel.h"
#include "product/engine/ZelsCore.h"

namespace
{
/** The sizes of the menu's "Size" items, from tinyItem up. */
constexpr float menuHeightStep = 6.25f;
/** How far a duplicate lands right of and below its original. */
constexpr int duplicateOffset = 5;
// Black at alpha 204 of 255, so the tape shows through the writing a little.
constexpr juce::uint32 inkArgb = 0xcc000000;

// Looks the note up afresh at each use, because an edit or a change of setup may replace it. Gives
// null when there is no setup, when it is of another type, or when it has no note with this id.
const ZelsSetup::Scribble* findScribble(ZelsEditor& editor, int id)
{
    auto* setup = dynamic_cast<ZelsSetup*>(editor.getCore().getSetup());
    return setup != nullptr ? setup->findScribble(id) : nullptr;
}

/** The lowest value that keeps [value, value + size) inside [start, start + length), unless the
    size is larger, when the start wins. */
int limitToRange(int value, int size, int start, int length)
{
    // In a range from 0 to 100, value 90 with size 30 becomes 70. Size 120 leaves no room: the
    // inner jmax turns -20 into 0 and the result is the start, 0.
    return juce::jmax(start, juce::jmin(value, start + juce::jmax(0, length - size)));
}
} // namespace

ZelsScribbleComponent::ZelsScribbleComponent(int id, ZelsEditor* ownerEditor)
    : juce::Component("scribble" + juce::String(id)), scribbleId(id), editor(ownerEditor)
{
    auto* box = editor->getScribbleBox();
    jassert(box != nullptr);
    if (box != nullptr)
    {
        tapeStart = box->getImage("tape_start");
        tapeMid = box->getImage("tape_mid");
        tapeEnd = box->getImage("tape_end");

        // Without this typeface the default font stays in use.
        if (const auto typeface = box->getTypeface("Marker Felt Thin"))
            font = juce::Font(typeface);
    }
    // Measured against the unscaled tape, since the paint transform shrinks or enlarges writing
    // and tape together.
    font.setHeight(0.75f * tapeStart.getHeightFloat());

    setOpaque(false);

    resizer = std::make_unique<juce::Component>("resizer");
    resizer->setBounds(0, 0, resizerSize, resizerSize);
    resizer->setInterceptsMouseClicks(true, false);
    resizer->setMouseCursor(juce::MouseCursor::BottomRightCornerResizeCursor);
    // Sends the handle's mouse events to this component's own handlers, which tell a resize from a
    // move by eventComponent.
    resizer->addMouseListener(this, false);
    addAndMakeVisible(*resizer);

    editor->getZelsCore().addListener(static_cast<ZelsCoreListener*>(this));
}

ZelsScribbleComponent::~ZelsScribbleComponent()
{
    // Comes first, so that no notification reaches the component while its parts are being taken
    // down.
    editor->getZelsCore().removeListener(static_cast<ZelsCoreListener*>(this));
    resizer->removeMouseListener(this);
    textDialog.reset();
    resizer.reset();
}

void ZelsScribbleComponent::updateFromScribble()
{
    const auto* scribble = findScribble(*editor, scribbleId);
    if (scribble == nullptr)
        return;

    // The text is measured only when it changes. The flag forces the first measurement: a new note
    // with empty text equals the initial empty string and would otherwise keep empty natural
    // bounds.
    if (!naturalWidthKnown || scribble->text != text)
    {
        text = scribble->text;
        naturalWidthKnown = true;
        const auto drawn = text.substring(0, maxDrawnTextLength);
        const auto textWidth = (int)std::ceil(font.getStringWidthFloat(drawn));
        naturalBounds = {0, 0, tapeStart.getWidth() + textWidth + tapeEnd.getWidth(),
                         tapeStart.getHeight()};
    }

    // Only the drawn height is limited; the note keeps its stored one. For a tape 50 high, a
    // natural width of 201 and a height of 25, the scale is 0.5 and the width 100.5, rounded up to
    // 101. A note at x 200 then starts at 200 - 50 = 150.
    const auto height = juce::jlimit(minHeight, maxHeight, scribble->height);
    const auto naturalHeight = tapeStart.getHeightFloat();
    const auto scale = naturalHeight > 0.0f ? height / naturalHeight : 1.0f;
    const auto scaled = naturalBounds.toFloat() * scale;
    const auto enclosing = scaled.getSmallestIntegerContainer();

    setBounds(scribble->position.x - enclosing.getWidth() / 2,
              scribble->position.y - enclosing.getHeight() / 2, enclosing.getWidth(),
              enclosing.getHeight());
    // Fits to the unrounded size, so rounding the bounds up does not stretch the drawing.
    fitTransform = juce::RectanglePlacement(juce::RectanglePlacement::centred)
                       .getTransformToFit(naturalBounds.toFloat(), scaled);
}

void ZelsScribbleComponent::paint(juce::Graphics& g)
{
    // From here on coordinates are pixels of the unscaled tape.
    g.addTransform(fitTransform);

    const auto naturalHeight = naturalBounds.getHeight();
    tapeStart.drawAt(g, 0, 0);

    // Neighbouring pieces overlap, so that no gap shows between them when scaled. With start and
    // end 20 wide and a natural width of 140, x is 19 and remaining 102. A middle picture 31 wide
    // is then drawn in advances of 30, 30, 30 and 12, each section one pixel wider than its
    // advance. That leaves x at 121, and the end piece drawn at 120 finishes exactly at 140.
    auto x = tapeStart.getWidth() - 1;
    auto remaining = juce::jmax(0, juce::jmax(0, naturalBounds.getWidth() - x) -
                                       tapeEnd.getWidth() + 1);
    const auto step = tapeMid.getWidth() - 1;

    // A middle piece narrower than two pixels cannot advance: the start and end meet instead.
    while (remaining > 0 && step > 0)
    {
        const auto n = juce::jmin(remaining, step);
        tapeMid.drawSection(g, {x, 0, n + 1, naturalHeight}, {0, 0, n + 1, naturalHeight});
        x += n;
        remaining -= n;
    }

    tapeEnd.drawAt(g, x - 1, 0);

    g.setColour(juce::Colour(inkArgb));
    g.setFont(font);
    g.drawText(text.substring(0, maxDrawnTextLength), naturalBounds,
               juce::Justification::centred, true);
}

void ZelsScribbleComponent::resized()
{
    // The handle is placed in component pixels, outside the paint transform, so it keeps its size
    // at every note height.
    resizer->setTopLeftPosition(getWidth() - resizerSize, getHeight() - resizerSize);
}

bool ZelsScribbleComponent::isOwnEvent(const juce::MouseEvent& e) const
{
    return e.eventComponent == this || e.eventComponent == resizer.get();
}

void ZelsScribbleComponent::mouseDown(const juce::MouseEvent& e)
{
    if (!isOwnEvent(e))
        return;

    // Drag offsets count from the press, so they must be added to the bounds of that moment;
    // adding them to the current bounds would count earlier movement again.
    boundsAtMouseDown = getBounds();
    dragArea = editor->getScribbleArea();
}

void ZelsScribbleComponent::mouseDrag(const juce::MouseEvent& e)
{
    if (!isOwnEvent(e) || !kp::isPlainLeftClick(e))
        return;

    const auto offset = e.getOffsetFromDragStart();
    if (e.eventComponent == this)
        moveBy(offset);
    else
        resizeBy(offset);
}

void ZelsScribbleComponent::mouseUp(const juce::MouseEvent& e)
{
    if (isOwnEvent(e) && kp::isPopupMenuClick(e))
        showMenu();
}

void ZelsScribbleComponent::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (isOwnEvent(e) && kp::isPlainLeftClick(e))
        showTextDialog();
}

juce::Point<int> ZelsScribbleComponent::centreInDragArea(juce::Rectangle<int> bounds) const
{
    const auto& area = dragArea;
    const auto x = limitToRange(bounds.getX(), bounds.getWidth(), area.getX(), area.getWidth());
    const auto y = limitToRange(bounds.getY(), bounds.getHeight(), area.getY(), area.getHeight());
    // Taking the smaller of the two sizes centres a note that is too large: 240 wide in an area
    // from 0 to 200 gives x 0 and centre 100. A note 40 wide dragged to 190 is held at 160, with
    // its centre at 180.
    return {x + juce::jmin(bounds.getWidth(), area.getWidth()) / 2,
            y + juce::jmin(bounds.getHeight(), area.getHeight()) / 2};
}

// Sends a centre, because that is what a note's position means; the component follows in
// scribblePositionChanged.
void ZelsScribbleComponent::moveBy(juce::Point<int> offset)
{
    editor->getZelsCore().setScribblePosition(
        scribbleId, centreInDragArea(boundsAtMouseDown + offset), true);
}

// Size grows about the centre, so a pixel of drag counts twice. From 100 x 25 with a natural size
// of 200 x 50, dragging 10 to the right asks for 120 x 25. The ratios are 0.6 and 0.5, the larger
// wins, and the new height is 50 * 0.6 = 30.
void ZelsScribbleComponent::resizeBy(juce::Point<int> offset)
{
    const auto& start = boundsAtMouseDown;
    const auto width = juce::jmax(0, start.getWidth() + 2 * offset.x);
    const auto height = juce::jmax(0, start.getHeight() + 2 * offset.y);

    const auto widthRatio = naturalBounds.getWidth() > 0
                                ? (float)width / (float)naturalBounds.getWidth()
                                : 0.0f;
    const auto heightRatio = naturalBounds.getHeight() > 0
                                 ? (float)height / (float)naturalBounds.getHeight()
                                 : 0.0f;
    const auto newHeight = juce::jlimit(
        minHeight, maxHeight, tapeStart.getHeightFloat() * juce::jmax(widthRatio, heightRatio));

    auto& core = editor->getZelsCore();
    // Must precede the position: getBounds() below relies on scribbleHeightChanged having already
    // resized the component during this call.
    core.setScribbleHeight(scribbleId, newHeight, true);

    // Grown about its centre, the note may now cross the area's edge: bring it back in.
    core.setScribblePosition(scribbleId, centreInDragArea(getBounds()), true);
}

void ZelsScribbleComponent::showMenu()
{
    juce::PopupMenu sizes;
    const char* sizeNames[] = {"Tiny", "Small", "Normal", "Big", "Huge"};
    // Ids count up from tinyItem, so the names must stay in the order of the enum.
    for (int i = 0; i < 5; ++i)
        sizes.addItem(tinyItem + i, sizeNames[i]);

    juce::PopupMenu menu;
    menu.setLookAndFeel(ZelsPopupMenuLookAndFeel::getInstance());
    menu.addItem(setTextItem, "Set Text...");
    menu.addSubMenu("Size", sizes);
    menu.addItem(duplicateItem, "Duplicate");
    menu.addSeparator();
    menu.addItem(deleteItem, "Delete");

    menu.showMenuAsync(juce::PopupMenu::Options().withMousePosition(),
                       juce::ModalCallbackFunction::forComponent(menuItemChosen, this));
}

void ZelsScribbleComponent::menuItemChosen(int result, ZelsScribbleComponent* component)
{
    if (component != nullptr)
        component->performMenuItem(result);
}

void ZelsScribbleComponent::performMenuItem(int itemId)
{
    auto& core = editor->getZelsCore();
    // The note may have been removed while the menu was open.
    const auto* scribble = findScribble(*editor, scribbleId);
    if (scribble == nullptr)
        return;

    switch (itemId)
    {
        case setTextItem:
            showTextDialog();
            break;
        case duplicateItem:
        {
            const auto bounds = getBounds();
            core.addScribble(text,
                             {bounds.getX() + bounds.getWidth() / 2 + duplicateOffset,
                              bounds.getY() + bounds.getHeight() / 2 + duplicateOffset},
                             scribble->height, true);
            break; // the rebuild that follows may have deleted this component
        }
        case deleteItem:
            // Removal may delete this component, so no member is used afterwards.
            core.removeScribble(scribbleId, true);
            break;
        case tinyItem:
        case smallItem:
        case normalItem:
        case bigItem:
        case hugeItem:
            // normalItem is two steps up, 17 + 2 * 6.25 = 29.5, and hugeItem four, which lands
            // exactly on maxHeight, 42.
            core.setScribbleHeight(scribbleId, minHeight + (float)(itemId - tinyItem) * menuHeightStep,
                                   true);
            break;
        default:
            break;
    }
}

void ZelsScribbleComponent::showTextDialog()
{
    textDialog = std::make_unique<juce::AlertWindow>("Scribble Text", juce::String(),
                                                     juce::MessageBoxIconType::NoIcon);
    textDialog->setLookAndFeel(ZelsAlertWindowLookAndFeel::getInstance());
    textDialog->addTextEditor("scribbleText", text, {}, false);

    auto* field = textDialog->getTextEditor("scribbleText");
    // Limits what is typed from now on; a longer text already in the field is cut when the dialog
    // closes.
    field->setInputRestrictions(maxTextLength);
    field->setSelectAllWhenFocused(true);

    textDialog->addButton("OK", 1, juce::KeyPress(juce::KeyPress::returnKey));
    textDialog->addButton("Cancel", 0, juce::KeyPress(juce::KeyPress::escapeKey));
    // The final false stops JUCE from deleting the dialog on dismissal: textDialog owns it, and
    // textDialogClosed still has to read its field.
    textDialog->enterModalState(true,
                                juce::ModalCallbackFunction::forComponent(textDialogClosed, this),
                                false);
    field->grabKeyboardFocus();
}

void ZelsScribbleComponent::textDialogClosed(int result, ZelsScribbleComponent* component)
{
    if (component == nullptr)
        return;

    if (result == 1 && component->textDialog != nullptr)
    {
        const auto entered = component->textDialog->getTextEditorContents("scribbleText");
        // Trimmed before cutting, so leading blanks do not use up the 32 characters.
        component->editor->getZelsCore().setScribbleText(
            component->scribbleId, entered.trim().substring(0, maxTextLength), true);
    }

    component->textDialog.reset();
}

void ZelsScribbleComponent::scribbleTextChanged(ZelsCore*, int id)
{
    if (id == scribbleId)
        updateFromScribble();
}

void ZelsScribbleComponent::scribbleHeightChanged(ZelsCore*, int id)
{
    if (id == scribbleId)
        updateFromScribble();
}

void ZelsScribbleComponent::scribblePositionChanged(ZelsCore*, int id)
{
    if (id != scribbleId)
        return;

    // A move leaves text and height alone, so the layout and transform are kept.
    if (const auto* scribble = findScribble(*editor, scribbleId))
        setCentrePosition(scribble->position);
}

/*
 * Drives scribble notes in an editor by handing made-up mouse events, menu results and dialog
 * results straight to their components. A note is added to the core, the editor supplies its
 * component, and both are found by the same id. An edit therefore runs from the component to the
 * core's record and back to the component's bounds, and the tests read both ends. The later tests
 * take notes through saved states and presets, give them awkward texts and generated tape images,
 * and look at the painted pixels.
 */
#include "../family/FamilyEditorFixture.h"

#include "product/editor/lookandfeel/ZelsAlertWindowLookAndFeel.h"
#include "product/editor/scribbles/ZelsScribbleComponent.h"
#include "support/MouseEvents.h"
#include "support/TemporaryFolder.h"

#include <string_view>

namespace
{
using familytest::FamilyEditorTest;
using zeltest::makeMouseEvent;
using zeltest::MouseEventSpec;

constexpr int left = juce::ModifierKeys::leftButtonModifier;
constexpr int ctrlLeft = left | juce::ModifierKeys::ctrlModifier;
constexpr int right = juce::ModifierKeys::rightButtonModifier;

class ScribbleComponentTest : public FamilyEditorTest
{
protected:
    /** A note in a shown editor, with its component. */
    ZelsScribbleComponent& note(const juce::String& text = "note", juce::Point<int> centre = {300, 150},
                                float height = 29.5f)
    {
        // An editor that already exists is reused, so a test can first make one with its own
        // scribble box. Each call adds another note and moves id on to it.
        if (editor == nullptr)
            makeEditor();
        id = addScribble(text, centre, height);
        return *editor->getScribbleComponent(id);
    }

    /** A press on the component, a drag by offset with the buttons and keys held, a release. */
    void drag(ZelsScribbleComponent& target, juce::Component& on, juce::Point<int> offset,
              int modifiers = left)
    {
        // Press and drag are the whole gesture, so the edits must take effect in mouseDrag itself.
        // The target's handlers are called in either case; the event's own component, on, is what
        // tells a drag of the resizer from a drag of the note.
        const juce::Point<float> start(4.0f, 4.0f);
        target.mouseDown(makeMouseEvent(on, {start, modifiers, false, start}));
        target.mouseDrag(
            makeMouseEvent(on, {start + offset.toFloat(), modifiers, true, start}));
    }

    int id = 0;
};

TEST_F(ScribbleComponentTest, HeightIsDrawnWithinItsLimitsAndTheNoteCentredOnItsPlace)
{
    auto& shown = makeEditor();
    // Drawn heights are held between 17 and 42: a stored 10 is drawn like 17 and a stored 60 like
    // 42, while the record keeps 10 or 60.
    const std::pair<float, float> sameSize[] = {{10.0f, 17.0f}, {60.0f, 42.0f}};

    for (const auto& [stored, drawn] : sameSize)
    {
        const auto a = addScribble("word", {300, 150}, stored);
        // Taken before the second note is added, so the check below also shows that adding one
        // leaves the first note's bounds alone.
        const auto sizeA = shown.getScribbleComponent(a)->getBounds();
        const auto b = addScribble("word", {300, 150}, drawn);
        EXPECT_EQ(shown.getScribbleComponent(a)->getBounds(), sizeA);
        EXPECT_EQ(shown.getScribbleComponent(b)->getBounds(), sizeA) << stored;
        EXPECT_NEAR(sizeA.getCentreX(), 300, 1);
        EXPECT_NEAR(sizeA.getHeight(), drawn, 1.0f);
        EXPECT_FLOAT_EQ(scribble(a).height, stored) << "the record keeps its value";
    }

    auto& named = *shown.getScribbleComponent(1);
    EXPECT_EQ(named.getName(), "scribble1");
    EXPECT_EQ(named.getResizer().getBounds(),
              juce::Rectangle<int>(named.getWidth() - 16, named.getHeight() - 16, 16, 16));

    const auto empty = addScribble({}, {300, 150}, 29.5f);
    auto& tape = *shown.getScribbleComponent(empty);
    auto& box = *shown.getScribbleBox();
    EXPECT_EQ(tape.getNaturalBounds().getWidth(),
              box.getImage("tape_start").getWidth() + box.getImage("tape_end").getWidth())
        << "an empty text gives a tape of start and end";
}

TEST_F(ScribbleComponentTest, PlainDragMovesTheNoteInsideTheScribbleArea)
{
    auto& moved = note("note", {300, 150});
    // Moving the origin to zero leaves only the size, which must be the same after the moves.
    const auto size = moved.getBounds().withZeroOrigin();

    // The stored position is the note's centre: (300, 150) moved by (20, -10) gives (320, 140).
    drag(moved, moved, {20, -10});
    EXPECT_EQ(scribble(id).position, juce::Point<int>(320, 140));
    EXPECT_NEAR(moved.getBounds().getCentreX(), 320, 1) << "the component follows the core";

    // The area is 600 by 300. An offset far beyond it stops the note's edges at the border and
    // does not shrink the note.
    drag(moved, moved, {5000, 5000});
    EXPECT_EQ(moved.getRight(), 600);
    EXPECT_EQ(moved.getBottom(), 300);

    drag(moved, moved, {-5000, -5000});
    EXPECT_EQ(moved.getPosition(), juce::Point<int>(0, 0));
    EXPECT_EQ(moved.getBounds().withZeroOrigin(), size);

    const auto before = scribble(id).position;
    // Ctrl with the left button is a menu click, so neither the body nor the handle may react to
    // it as a drag.
    drag(moved, moved, {40, 40}, ctrlLeft);
    drag(moved, moved.getResizer(), {40, 40}, ctrlLeft);
    EXPECT_EQ(scribble(id).position, before) << "a ctrl-drag neither moves nor resizes";
    EXPECT_FLOAT_EQ(scribble(id).height, 29.5f);
}

TEST_F(ScribbleComponentTest, NoteWiderThanTheAreaIsCentredInIt)
{
    // 132 characters at the largest drawn height make a note that cannot have both its edges
    // inside the area.
    auto& wide = note(juce::String::repeatedString("wide words ", 12), {300, 150}, 42.0f);
    ASSERT_GT(wide.getWidth(), 600);

    // With no position that fits, the offset of -100 has no effect across: x goes to the middle of
    // the area, 300.
    drag(wide, wide, {-100, 0});
    EXPECT_EQ(scribble(id).position.x, 300);
}

TEST_F(ScribbleComponentTest, ResizeHandleGrowsTheNoteByTheLargerRatio)
{
    auto& resized = note("note", {300, 150}, 29.5f);
    const auto start = resized.getBounds();
    // The natural bounds are the size before scaling, so a height to store is the natural height
    // times a scale ratio.
    const auto natural = resized.getNaturalBounds();
    const auto naturalHeight = (float)natural.getHeight();

    // The note grows about its centre, so moving the corner by 10 widens it by 10 on both sides,
    // 20 in all. The height is not dragged, so its ratio stays behind and the width's ratio
    // decides.
    drag(resized, resized.getResizer(), {10, 0});
    const auto expected = naturalHeight * (float)(start.getWidth() + 20) / (float)natural.getWidth();
    EXPECT_NEAR(scribble(id).height, expected, 0.01f) << "the handle's offset counts twice";

    // Puts the height back so that start describes the note again when the next drag begins.
    core->setScribbleHeight(id, 29.5f, true);
    // The width's ratio drops, being taken from 12 pixels less, while the height's ratio is
    // unchanged and now the larger. Dragging along one axis alone therefore cannot shrink the
    // note.
    drag(resized, resized.getResizer(), {-6, 0});
    const auto heightRatio = (float)start.getHeight() / naturalHeight;
    EXPECT_NEAR(scribble(id).height, naturalHeight * heightRatio, 0.01f)
        << "the unchanged axis keeps the larger ratio";

    drag(resized, resized.getResizer(), {500, 500});
    EXPECT_FLOAT_EQ(scribble(id).height, 42.0f);
}

TEST_F(ScribbleComponentTest, NoteGrownAtTheEdgeStaysInsideTheArea)
{
    // The centre lies 10 pixels from the right and bottom borders, so a note growing about it to
    // height 42 would cross them unless it is also moved inwards.
    auto& corner = note("note", {590, 290}, 17.0f);
    drag(corner, corner.getResizer(), {200, 200});

    EXPECT_FLOAT_EQ(scribble(id).height, 42.0f);
    EXPECT_LE(corner.getRight(), 600);
    EXPECT_LE(corner.getBottom(), 300);
}

TEST_F(ScribbleComponentTest, MenuItemsEditTheNoteThroughTheCore)
{
    note("note", {100, 50}, 23.25f);

    // The five sizes are 6.25 apart, from 17 to 42. The note starts at the second, so picking the
    // first is already a change, as is each pick after it.
    const std::pair<int, float> sizes[] = {{ZelsScribbleComponent::tinyItem, 17.0f},
                                           {ZelsScribbleComponent::smallItem, 23.25f},
                                           {ZelsScribbleComponent::normalItem, 29.5f},
                                           {ZelsScribbleComponent::bigItem, 35.75f},
                                           {ZelsScribbleComponent::hugeItem, 42.0f}};
    for (const auto& [item, height] : sizes)
    {
        // The component is looked up again for each item, so the test does not rely on one object
        // lasting through the edits.
        editor->getScribbleComponent(id)->performMenuItem(item);
        EXPECT_FLOAT_EQ(scribble(id).height, height) << item;
    }

    core->setScribbleHeight(id, 23.25f, true);
    // Clears the flag the earlier edits may have set, so a dirty core further down is the
    // duplicate's doing.
    core->setDirty(false, true);
    const auto centre = editor->getScribbleComponent(id)->getBounds().getCentre();
    editor->getScribbleComponent(id)->performMenuItem(ZelsScribbleComponent::duplicateItem);
    ASSERT_EQ(setup().getScribbleIds().size(), 2);
    const auto& copy = scribble(setup().getScribbleIds()[1]);
    // The copy is placed from the centre of the component on screen, 5 pixels right and down, so
    // that it does not hide the original.
    EXPECT_EQ(copy.position, centre + juce::Point<int>(5, 5));
    EXPECT_EQ(copy.text, "note");
    EXPECT_FLOAT_EQ(copy.height, 23.25f);
    EXPECT_TRUE(core->isDirty());
    ASSERT_NE(editor->getScribbleComponent(copy.id), nullptr);

    // JUCE reports 0 when a popup menu is closed without a choice.
    editor->getScribbleComponent(id)->performMenuItem(0);
    EXPECT_EQ(setup().getScribbleIds().size(), 2) << "a dismissed menu does nothing";

    editor->getScribbleComponent(id)->performMenuItem(ZelsScribbleComponent::deleteItem);
    EXPECT_EQ(setup().findScribble(id), nullptr);
    EXPECT_EQ(editor->getScribbleComponent(id), nullptr);
}

TEST_F(ScribbleComponentTest, RightClickAndCtrlClickOpenTheMenu)
{
    auto& clicked = note();
    // Each kind of click is tried on the note and on its resizer, as both must give the same
    // answer.
    const std::pair<int, bool> clicks[] = {{right, true}, {ctrlLeft, true}, {left, false}};

    for (const auto& [modifiers, opens] : clicks)
        for (auto* on : {(juce::Component*)&clicked, &clicked.getResizer()})
        {
            // Dismissed menus linger until their windows are deleted.
            ASSERT_TRUE(messageLoop.runUntil([] { return !juce::PopupMenu::dismissAllActiveMenus(); }));
            clicked.mouseDown(makeMouseEvent(*on, {{4, 4}, modifiers}));
            clicked.mouseUp(makeMouseEvent(*on, {{4, 4}, modifiers}));
            // dismissAllActiveMenus returns true only if a menu was open, so one call both tests
            // for the menu and closes it.
            EXPECT_EQ(juce::PopupMenu::dismissAllActiveMenus(), opens) << modifiers;
        }
}

TEST_F(ScribbleComponentTest, MenuLeftOpenOnADeletedNoteDoesNothing)
{
    auto& clicked = note();
    clicked.mouseUp(makeMouseEvent(clicked, {{4, 4}, right}));
    // The order matters: the note goes while its menu is still open, so the menu's result arrives
    // when there is no note left to act on.
    core->removeScribble(id, true);
    EXPECT_TRUE(juce::PopupMenu::dismissAllActiveMenus());
    // Gives the callback of the dismissed menu time to run.
    messageLoop.runFor(50);
    EXPECT_TRUE(setup().getScribbleIds().isEmpty());
}

TEST_F(ScribbleComponentTest, TextDialogStoresTheTrimmedTextOnOkOnly)
{
    auto& edited = note("old");
    // The rows build on each other. The blank entry stores an empty text, and the last row is
    // cancelled with result 0, so the empty text must still be there.
    const std::tuple<juce::String, int, juce::String> entries[] = {
        {"  word  ", 1, "word"},
        {juce::String::repeatedString("x", 40), 1, juce::String::repeatedString("x", 32)},
        {"   ", 1, ""},
        {"ignored", 0, ""}};

    for (const auto& [typed, result, stored] : entries)
    {
        edited.mouseDoubleClick(makeMouseEvent(edited, {{4, 4}, left, false, {}, {}, {}, 2}));
        auto* dialog = edited.getTextDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->getName(), "Scribble Text");
        EXPECT_EQ(&dialog->getLookAndFeel(), ZelsAlertWindowLookAndFeel::getInstance());
        dialog->getTextEditor("scribbleText")->setText(typed, false);
        dialog->exitModalState(result);

        // exitModalState only posts the result, so the text is read after the loop has run and the
        // dialog is gone.
        ASSERT_TRUE(messageLoop.runUntil([&] { return edited.getTextDialog() == nullptr; }));
        EXPECT_EQ(scribble(id).text, stored) << typed;
    }

    edited.showTextDialog();
    auto* field = edited.getTextDialog()->getTextEditor("scribbleText");
    field->setText({}, false);
    // Inserting at the caret goes through the editor's input filter, which setText bypasses. This
    // is therefore a check on the field itself, whereas the 40 characters set in the loop had to
    // be cut on their way to the record.
    field->insertTextAtCaret(juce::String::repeatedString("y", 40));
    EXPECT_EQ(field->getText().length(), 32) << "no more than 32 characters can be typed";
}

TEST_F(ScribbleComponentTest, TextDialogOfADeletedNoteGoesWithIt)
{
    auto& edited = note("old");
    edited.showTextDialog();
    // The safe pointer turns null when the dialog is deleted. It is checked before the loop runs
    // again, so the dialog must go together with the note and not some time later.
    juce::Component::SafePointer<juce::AlertWindow> dialog(edited.getTextDialog());

    core->removeScribble(id, true);
    EXPECT_EQ(dialog, nullptr);
    messageLoop.runFor(50);
    EXPECT_TRUE(setup().getScribbleIds().isEmpty());
}

TEST_F(ScribbleComponentTest, NotesSurviveAStateRoundTripAndAPresetSaveAndLoad)
{
    auto& moved = note("kept", {300, 150});
    // Moves and resizes the note first, so that the values compared later are not the ones it was
    // added with.
    drag(moved, moved, {-100, 20});
    drag(*editor->getScribbleComponent(id), editor->getScribbleComponent(id)->getResizer(), {8, 0});
    // A copy, since the record itself is removed before the comparison.
    const auto stored = scribble(id);

    juce::MemoryBlock state;
    core->getStateInformation(state);
    core->removeScribble(id, true);
    core->setStateInformation(state.getData(), (int)state.getSize());
    // Restoring may finish on the message loop, so the test waits for the note to return.
    ASSERT_TRUE(messageLoop.runUntil([&] { return setup().findScribble(id) != nullptr; }));
    EXPECT_EQ(scribble(id).position, stored.position);
    EXPECT_FLOAT_EQ(scribble(id).height, stored.height);
    ASSERT_NE(editor->getScribbleComponent(id), nullptr);
    EXPECT_NEAR(editor->getScribbleComponent(id)->getBounds().getCentreX(), stored.position.x, 1);

    auto& presets = *resources->getUserPresetManager();
    ASSERT_TRUE(presets.insertBank(0, "Notes", {}, false));
    // The bank and an empty slot are put in place before the core saves into them.
    ASSERT_TRUE(presets.insertEmptyPreset(0, 0, false));
    ASSERT_TRUE(core->savePreset(presets, 0, 0, "With a note"));
    // Removed again, so a note found after loading can only come from the preset.
    core->removeScribble(id, true);
    ASSERT_TRUE(core->loadPreset(presets, 0, 0).wasOk());
    EXPECT_EQ(scribble(id).text, "kept");
    EXPECT_EQ(scribble(id).position, stored.position);
    EXPECT_NE(editor->getScribbleComponent(id), nullptr);
}

/** Paints the note into an image; true when it finished. */
bool paints(ZelsScribbleComponent& component)
{
    const auto image = component.createComponentSnapshot(component.getLocalBounds(), false);
    return image.isValid();
}

TEST_F(ScribbleComponentTest, AnyTextIsKeptAndPaintedWithoutHanging)
{
    // The second text is 100,000 characters long. The record keeps it whole, while the component's
    // width has to stay bounded.
    const juce::String texts[] = {"two\nlines", juce::String::repeatedString("long ", 20000),
                                  juce::String::repeatedString("\t\r\n", 1000)};
    for (const auto& text : texts)
    {
        auto& written = note(text);
        EXPECT_EQ(scribble(id).text, text);
        EXPECT_LT(written.getWidth(), 20000) << "laid out from the text's start only";
        EXPECT_TRUE(paints(written));
    }

    // Invalid UTF-8 put straight into a saved state's bytes: refused whole, or loaded and
    // drawn; the note is never lost.
    note("PLACEHOLDER");
    juce::MemoryBlock state;
    core->getState(state, 1);
    auto* bytes = static_cast<char*>(state.getData());
    // The view is given the block's size because the state is binary and may hold zero bytes, at
    // which a plain C string search would stop.
    const auto at = std::string_view(bytes, state.getSize()).find("PLACEHOLDER");
    ASSERT_NE(at, std::string_view::npos);
    const char invalid[] = "\xff\xfe\xc3\x28\xa0\xa1\xe2\x82\xf0\x90\x28";
    // Exactly 11 bytes, the length of the placeholder, so the block's size and the offsets after
    // the text stay as they were. The literal's closing zero is not copied.
    std::memcpy(bytes + at, invalid, 11);
    const auto loaded = core->setState(state.getData(), (int)state.getSize(), 1).wasOk();
    ASSERT_NE(editor->getScribbleComponent(id), nullptr);
    if (!loaded)
        EXPECT_EQ(scribble(id).text, "PLACEHOLDER");
    EXPECT_TRUE(paints(*editor->getScribbleComponent(id)));
}

/** An archive of three plain tape pieces, the middle one width pixels wide. */
juce::File writeTapeArchive(const zeltest::TemporaryFolder& folder, int midWidth)
{
    juce::ZipFile::Builder builder;
    const std::pair<const char*, int> pieces[] = {{"tape_start", 12}, {"tape_mid", midWidth},
                                                  {"tape_end", 12}};
    for (const auto& [name, width] : pieces)
    {
        // A width of 0 or less gives a single column left transparent, as an image needs at least
        // one pixel.
        juce::Image image(juce::Image::ARGB, juce::jmax(1, width), 30, true);
        if (width > 0)
            image.clear(image.getBounds(), juce::Colours::wheat);
        juce::MemoryOutputStream png;
        juce::PNGImageFormat().writeImageToStream(image, png);
        // The builder takes over the stream and reads it only in writeToStream. The stream keeps
        // its own copy of the bytes because png is gone by then.
        builder.addEntry(new juce::MemoryInputStream(png.getMemoryBlock(), true), 0,
                         juce::String(name) + ".png", juce::Time());
    }

    const auto file = folder.getChildFile("tape" + juce::String(midWidth) + ".box");
    // Closed as the function returns, so the whole archive is on disk before a caller opens it.
    juce::FileOutputStream out(file);
    builder.writeToStream(out, nullptr);
    return file;
}

TEST_F(ScribbleComponentTest, TapeOfAnyMiddleWidthIsTiledToTheEnd)
{
    zeltest::TemporaryFolder folder;
    // Width 1 needs the most tiles to reach the end piece; 64 shows a tile wider than either end.
    for (const auto midWidth : {1, 2, 64})
    {
        kp::box::Box box(writeTapeArchive(folder, midWidth));
        // Drops the editor made before, so that the next one is built with this box and note()
        // then reuses it.
        editor.reset();
        makeEditor(&box);
        auto& tiled = note("tiles", {300, 150}, 30.0f);
        EXPECT_TRUE(paints(tiled)) << midWidth;
        core->removeScribble(id, true);
        // The editor was given a pointer to box, which is destroyed at the end of this pass, so
        // the editor has to go first.
        editor.reset();
    }
}

TEST_F(ScribbleComponentTest, DrawsTapeAndInk)
{
    auto& drawn = note("MMMM", {300, 150}, 42.0f);
    const auto image = drawn.createComponentSnapshot(drawn.getLocalBounds(), false);

    auto opaque = 0, dark = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto pixel = image.getPixelAt(x, y);
            opaque += pixel.getAlpha() > 200 ? 1 : 0;
            // Opacity is required as well, because a fully transparent pixel can also read as
            // brightness 0 and would be counted as ink.
            dark += pixel.getAlpha() > 200 && pixel.getBrightness() < 0.35f ? 1 : 0;
        }

    const auto area = image.getWidth() * image.getHeight();
    EXPECT_GT(opaque, area / 3) << "the tape covers the note";
    EXPECT_GT(dark, 20) << "the text is written on it";
}
} // namespace

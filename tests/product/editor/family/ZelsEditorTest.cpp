/*
 * Checks the family editor against a real core and preferences: its zoom, its note components, its
 * defaults and its preferences window. Tests change a preference or the core's scribbles and then
 * look at the editor's transform or children. Changes made before makeEditor() are picked up while
 * the editor is built and first refreshed; later ones must reach it by notification. The fixture
 * gives each test its own installation, so stored values do not leak between tests.
 */
#include "FamilyEditorFixture.h"

#include "framework/core/processor/PluginFactory.h"

#include "product/editor/lookandfeel/ZelsDocumentWindowLookAndFeel.h"
#include "product/editor/scribbles/ZelsScribbleComponent.h"
#include "product/engine/ZelsResources.h"

namespace
{
using familytest::FamilyEditorTest;

// The transform's horizontal factor equals the zoom as long as the editor is scaled without
// rotation.
float scaleOf(const juce::Component& component)
{
    return component.getTransform().mat00;
}

// Children are listed from back to front, so the result also gives the notes' stacking order.
std::vector<ZelsScribbleComponent*> noteComponents(const ZelsEditor& editor)
{
    std::vector<ZelsScribbleComponent*> found;
    for (auto* child : editor.getChildren())
        if (auto* note = dynamic_cast<ZelsScribbleComponent*>(child))
            found.push_back(note);
    return found;
}

TEST_F(FamilyEditorTest, StoredZoomScalesTheEditorWithinFiftyToTwoHundredPercent)
{
    // Percentages are limited to 50 to 200 before they become a factor: 49 gives 0.5 and 201 gives
    // 2.0. Text that is no number ends at the lower limit too.
    const std::pair<juce::var, float> cases[] = {
        {25, 0.5f}, {49, 0.5f}, {50, 0.5f}, {75, 0.75f}, {100, 1.0f}, {125, 1.25f},
        {200, 2.0f}, {201, 2.0f}, {250, 2.0f}, {"not a number", 0.5f}};

    for (const auto& [stored, scale] : cases)
    {
        // Stored before the editor exists, so the scale can only come from building it.
        preferences().setValue(ZelsResources::userScalePercentId, stored, false, false);
        auto& shown = makeEditor();
        EXPECT_FLOAT_EQ(scaleOf(shown), scale) << stored.toString();
        EXPECT_EQ(shown.getWidth(), 600) << "the editor keeps its own size";
        // The zoom is a transform, so it shows in the parent's coordinates alone: at 75 percent,
        // 600 becomes 450.
        EXPECT_EQ(shown.getBoundsInParent().getWidth(), juce::roundToInt(600 * scale));
    }
}

TEST_F(FamilyEditorTest, ZoomFollowsNotifiedChangesOnlyOfItsOwnPreference)
{
    auto& shown = makeEditor();
    addScribble("note", {100, 100}, 29.5f);
    // Kept to compare addresses at the end; a rebuild would have replaced the component.
    auto* note = shown.getScribbleComponent(1);

    for (const auto percent : {50, 75, 100, 125, 150, 175, 200})
    {
        preferences().setValue(ZelsResources::userScalePercentId, percent, false, true);
        EXPECT_FLOAT_EQ(scaleOf(shown), (float)percent / 100.0f);
    }

    preferences().setValue(ZelsResources::importExportDirectoryId, "/tmp", false, true);
    // Still the 200 percent set by the loop's last step.
    EXPECT_FLOAT_EQ(scaleOf(shown), 2.0f);
    EXPECT_EQ(shown.getScribbleComponent(1), note) << "another preference leaves the notes";
}

TEST_F(FamilyEditorTest, ZoomSurvivesARestartThroughThePreferencesFile)
{
    preferences().setValue(ZelsResources::userScalePercentId, 175, true, true);
    // Everything but the installation is discarded, so the zoom can only return through what was
    // saved there. The order matches the fixture's teardown.
    editor.reset();
    core.reset();
    resources.reset();

    resources = std::make_unique<Resources>(installation.getSettings());
    ASSERT_TRUE(resources->initialise());
    core.reset(dynamic_cast<Core*>(createPluginFilter()));
    ASSERT_NE(core, nullptr);

    EXPECT_FLOAT_EQ(scaleOf(makeEditor()), 1.75f);
    EXPECT_TRUE(installation.getUserDataFolder().getChildFile("preferences.xml").existsAsFile());
}

TEST_F(FamilyEditorTest, NotesAreRebuiltInTheSetupsOrderOnEveryChangeOfTheSet)
{
    auto& shown = makeEditor();
    juce::Component panel("panel");
    auto* existing = &panel;
    // Added before any note, so that index 0 below shows the notes were placed in front of it.
    shown.addAndMakeVisible(existing);

    addScribble("one", {100, 100}, 29.5f);
    // A SafePointer turns null when its component is deleted. A raw pointer would dangle and could
    // even equal the address of a new note.
    juce::Component::SafePointer<ZelsScribbleComponent> first(shown.getScribbleComponent(1));
    addScribble("two", {200, 100}, 29.5f);

    EXPECT_EQ(first, nullptr) << "adding one rebuilds every note";
    ASSERT_EQ(noteComponents(shown).size(), 2u);
    EXPECT_EQ(noteComponents(shown)[0]->getName(), "scribble1");
    EXPECT_EQ(noteComponents(shown)[1]->getName(), "scribble2");
    EXPECT_EQ(shown.getIndexOfChildComponent(existing), 0) << "notes lie above other children";

    // The state is captured while both notes exist, so loading it after the removal must bring
    // note 1 back at its old centre.
    juce::MemoryBlock twoNotes;
    core->getState(twoNotes, 1);

    core->removeScribble(1, true);
    EXPECT_EQ(shown.getScribbleComponent(1), nullptr);
    EXPECT_EQ(noteComponents(shown).size(), 1u);

    // Note 2 exists before and after the load, so only its component's identity can show that it
    // was rebuilt.
    juce::Component::SafePointer<ZelsScribbleComponent> beforeLoad(shown.getScribbleComponent(2));
    ASSERT_TRUE(core->setState(twoNotes.getData(), (int)twoNotes.getSize(), 1).wasOk());
    EXPECT_EQ(beforeLoad, nullptr) << "a load gives new components";
    EXPECT_EQ(shown.getScribbleComponentIds(), juce::Array<int>({1, 2}));
    EXPECT_EQ(shown.getScribbleComponent(1)->getBounds().getCentre(), juce::Point<int>(100, 100));
}

TEST_F(FamilyEditorTest, ShowScribblesHidesAndShowsEveryNote)
{
    // Hidden before any note exists, which tests that new notes follow the preference when they
    // are built.
    preferences().setValue(ZelsResources::showScribblesId, false, false, false);
    auto& shown = makeEditor();
    addScribble("one", {100, 100}, 29.5f);
    addScribble("two", {200, 100}, 29.5f);

    EXPECT_FALSE(shown.areScribblesShown());
    for (auto* note : noteComponents(shown))
        EXPECT_FALSE(note->isVisible()) << "built hidden";

    preferences().setValue(ZelsResources::showScribblesId, true, false, true);
    for (auto* note : noteComponents(shown))
        EXPECT_TRUE(note->isVisible());
}

TEST_F(FamilyEditorTest, DefaultsOfTheProductHooksAndOptions)
{
    auto& shown = makeEditor();
    EXPECT_EQ(shown.getPreferencesPanel(), nullptr);
    EXPECT_EQ(shown.getScribbleArea(), shown.getLocalBounds());
    EXPECT_EQ(shown.getName(), "content");

    const ZelsEditor::Options options;
    EXPECT_EQ(options.presetMenuWidth, 320);
    EXPECT_FALSE(options.usesBanksAndPresetsPanel);
    EXPECT_FALSE(options.showsImportExportItems);
    EXPECT_FALSE(options.undoRedoAtRight);

    const auto manual = juce::File("/tmp/manual.pdf");
    // The with... calls return changed copies and can be chained, leaving `options` at its
    // defaults.
    const auto changed = options.withManualFile(manual).withImportExportItems(true);
    EXPECT_EQ(changed.manualFile, manual);
    EXPECT_TRUE(changed.showsImportExportItems);
    EXPECT_EQ(options.manualFile, juce::File()) << "the original is unchanged";
    EXPECT_FALSE(options.showsImportExportItems);
}

TEST_F(FamilyEditorTest, PreferencesWindowOnlyHidesWhenClosed)
{
    auto& shown = makeEditor();
    // Lives on the stack inside this test, so closing must not delete it. It is destroyed before
    // the fixture's editor and then leaves its parent by itself.
    ZelsEditor::PreferencesWindow window;
    window.setSize(300, 200);
    shown.addChildComponent(window);
    window.setVisible(true);

    EXPECT_EQ(window.getName(), "Preferences");
    EXPECT_EQ(window.getBorderThickness(), juce::BorderSize<int>(2));
    EXPECT_EQ(&window.getLookAndFeel(), ZelsDocumentWindowLookAndFeel::getInstance());
    ASSERT_NE(window.getCloseButton(), nullptr);
    EXPECT_EQ(window.getCloseButton()->getName(), "closeButton");
    EXPECT_EQ(window.getMinimiseButton(), nullptr);

    window.closeButtonPressed();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.getParentComponent(), &shown) << "hidden, not deleted";
}
} // namespace

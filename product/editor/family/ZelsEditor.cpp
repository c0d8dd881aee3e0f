/*
 * Implements the shared editor content: zoom, note components and the preferences window. Two
 * routes lead to the notes: state loads, added or removed notes and refreshes rebuild them all,
 * while a change of the show-scribbles preference only switches their visibility. The zoom has its
 * own preference carer, which calls applyZoom(). The map owns the note components, and scribbleIds
 * holds their order beside it, so both are filled and cleared together.
 */
#include "product/editor/family/ZelsEditor.h"

#include "framework/core/resources/PluginResources.h"
#include "product/editor/lookandfeel/ZelsColours.h"
#include "product/editor/lookandfeel/ZelsDocumentWindowLookAndFeel.h"
#include "product/editor/scribbles/ZelsScribbleComponent.h"
#include "product/engine/ZelsCore.h"
#include "product/engine/ZelsResources.h"

namespace
{
kp::PreferencesSet& getPreferencesSet()
{
    auto* resources = kp::PluginResources::getInstance();
    jassert(resources != nullptr && resources->getPreferencesSet() != nullptr);
    return *resources->getPreferencesSet();
}
} // namespace

ZelsEditor::Options ZelsEditor::Options::withManualFile(const juce::File& file) const
{
    auto copy = *this;
    copy.manualFile = file;
    return copy;
}

ZelsEditor::Options ZelsEditor::Options::withImportExportItems(bool shows) const
{
    auto copy = *this;
    copy.showsImportExportItems = shows;
    return copy;
}

ZelsEditor::PreferencesWindow::PreferencesWindow()
    : juce::DocumentWindow("Preferences", ZelsColours::background,
                           juce::DocumentWindow::closeButton, false)
{
    setLookAndFeel(ZelsDocumentWindowLookAndFeel::getInstance());
}

ZelsEditor::PreferencesWindow::~PreferencesWindow()
{
    // Lets go of the shared look-and-feel before the base window is destroyed.
    setLookAndFeel(nullptr);
}

juce::BorderSize<int> ZelsEditor::PreferencesWindow::getBorderThickness()
{
    return juce::BorderSize<int>(2);
}

void ZelsEditor::PreferencesWindow::closeButtonPressed()
{
    setVisible(false);
}

ZelsEditor::ZelsEditor(ZelsCore* core, const Options& editorOptions)
    : juce::Component("content"), kp::PluginSimpleEditorContent(*core, {}),
      options(editorOptions)
{
    setAccessible(false);

    // The function is assigned before handlePreferenceChange() is called by hand, so that the
    // stored zoom takes effect during construction.
    zoomCarer = std::make_unique<kp::PreferencesSet::LambdaPreferenceCarer>(
        getPreferencesSet(), ZelsResources::userScalePercentId);
    zoomCarer->function = [this] { applyZoom(); };
    zoomCarer->handlePreferenceChange();

    getPreferencesSet().addListener(this);
    core->addListener(static_cast<ZelsCoreListener*>(this));
}

// Unregisters from the core and the preferences first, so neither can call back while the note
// components, which were given a pointer to this editor, are being deleted.
ZelsEditor::~ZelsEditor()
{
    getZelsCore().removeListener(static_cast<ZelsCoreListener*>(this));
    getPreferencesSet().removeListener(this);
    zoomCarer.reset();
    deleteScribbleComponents();
}

juce::Rectangle<int> ZelsEditor::getScribbleArea()
{
    return getLocalBounds();
}

juce::Component* ZelsEditor::getPreferencesPanel()
{
    return nullptr;
}

void ZelsEditor::rebuildScribbleComponents()
{
    deleteScribbleComponents();

    // Without a setup of the expected type the editor is left with no notes, as the old ones are
    // already gone.
    auto* setup = dynamic_cast<ZelsSetup*>(getCore().getSetup());
    if (setup == nullptr)
        return;

    for (const auto id : setup->getScribbleIds())
    {
        // addChildComponent() adds the note invisibly and takes no ownership. The raw pointer is
        // kept because the unique_ptr is moved into the map before updateFromScribble() runs.
        auto component = std::make_unique<ZelsScribbleComponent>(id, this);
        addChildComponent(*component);
        auto* added = component.get();
        scribbleComponents[id] = std::move(component);
        scribbleIds.add(id);
        added->updateFromScribble();
    }

    // Notes are shown only once all of them exist and have been updated.
    const auto shown = areScribblesShown();
    for (auto& [id, component] : scribbleComponents)
        component->setVisible(shown);
}

bool ZelsEditor::areScribblesShown() const
{
    return (bool)getPreferencesSet().getValue(ZelsResources::showScribblesId);
}

ZelsCore& ZelsEditor::getZelsCore() const noexcept
{
    // The downcast holds because the constructor accepts only a ZelsCore and passes that one to
    // the base.
    return static_cast<ZelsCore&>(getCore());
}

ZelsScribbleComponent* ZelsEditor::getScribbleComponent(int id) const
{
    const auto found = scribbleComponents.find(id);
    return found != scribbleComponents.end() ? found->second.get() : nullptr;
}

void ZelsEditor::stateLoaded(kp::PluginCore* core, int mode)
{
    kp::PluginSimpleEditorContent::stateLoaded(core, mode);
    rebuildScribbleComponents();
}

void ZelsEditor::scribbleAdded(ZelsCore*, int)
{
    rebuildScribbleComponents();
}

void ZelsEditor::scribbleRemoved(ZelsCore*, int)
{
    rebuildScribbleComponents();
}

void ZelsEditor::refresh()
{
    rebuildScribbleComponents();
}

void ZelsEditor::preferenceChanged(kp::PreferencesSet*, int id)
{
    // The zoom preference is handled by zoomCarer, not here.
    if (id != ZelsResources::showScribblesId)
        return;

    const auto shown = areScribblesShown();
    for (auto& [scribbleId, component] : scribbleComponents)
        component->setVisible(shown);
}

void ZelsEditor::timerCallback(int) {}

void ZelsEditor::applyZoom()
{
    // A stored 250 is limited to 200 and gives a scale of 2.0; a stored 30 gives 0.5. The
    // transform scales the child components as well.
    const auto percent = juce::jlimit(minScalePercent, maxScalePercent,
                                      (int)getPreferencesSet().getValue(
                                          ZelsResources::userScalePercentId));
    const auto scale = (float)percent / 100.0f;
    setTransform(juce::AffineTransform::scale(scale));
}

void ZelsEditor::deleteScribbleComponents()
{
    // Destroying a component also removes it from its parent, so no separate
    // removeChildComponent() is needed.
    scribbleComponents.clear();
    scribbleIds.clear();
}

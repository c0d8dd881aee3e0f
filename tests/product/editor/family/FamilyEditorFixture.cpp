/*
 * Builds and tears down what the family editor tests run on: resources over a temporary
 * installation, a core created by the plugin factory, and an editor made on request. The
 * constructor makes the first two in that order; makeEditor() needs the core to exist.
 */
#include "FamilyEditorFixture.h"

#include "framework/core/processor/PluginFactory.h"
#include "generated/InstallationBuild.h"
#include "product/editor/assets/AssetManifest.h"

namespace familytest
{
TestEditor::TestEditor(ZelsCore& c, kp::box::Box& b, const Options& options)
    : ZelsEditor(&c, options), box(b)
{
    setSize(600, 300);
}

TestEditor::~TestEditor() = default;

FamilyEditorTest::FamilyEditorTest()
{
    kp::StuffRepository::setDisplayScale(1.0);
    resources = std::make_unique<Resources>(installation.getSettings());
    EXPECT_TRUE(resources->initialise());

    // The factory's result stays owned here until the cast is known to succeed. Only then does
    // `core` own it, and release() prevents a second deletion.
    std::unique_ptr<juce::AudioProcessor> processor(createPluginFilter());
    core.reset(dynamic_cast<Core*>(processor.get()));
    if (core != nullptr)
        processor.release();
}

FamilyEditorTest::~FamilyEditorTest()
{
    // Torn down in the reverse order of construction, as the editor was built on the core.
    editor.reset();
    core.reset();
    resources.reset();
}

TestEditor& FamilyEditorTest::makeEditor(kp::box::Box* box)
{
    // The new editor is built before the previous one is deleted, and references to the previous
    // one then dangle.
    editor = std::make_unique<TestEditor>(*core, box != nullptr ? *box : installedScribbleBox());
    editor->handleUpdateNowIfNeeded();
    return *editor;
}

const ZelsSetup::Scribble& FamilyEditorTest::scribble(int id)
{
    // The id must belong to an existing scribble, because the result is dereferenced.
    auto* found = setup().findScribble(id);
    jassert(found != nullptr);
    return *found;
}

int FamilyEditorTest::addScribble(const juce::String& text, juce::Point<int> centre,
                                  float height)
{
    // Read before adding, while the next id is still the one the new scribble will get.
    const auto id = setup().getNextScribbleId();
    core->addScribble(text, centre, height, true);
    return id;
}

ZelsSetup& FamilyEditorTest::setup()
{
    return *dynamic_cast<ZelsSetup*>(core->getSetup());
}

kp::box::Box& FamilyEditorTest::installedScribbleBox()
{
    static kp::box::Box box(
        juce::File(juce::String::fromUTF8(generated::installationBuild::assetsBox))
            .getChildFile(assets::getDescriptor(assets::Archive::scribble).relativePath));
    return box;
}
} // namespace familytest

/*
 * Sets up the resources and the core when a test is constructed, adds the editor when makeEditor
 * is called, and takes all three down in reverse.
 */
#include "EditorFixture.h"

#include "framework/core/processor/PluginFactory.h"
#include "product/editor/assets/AssetManifest.h"

namespace editortest
{
EditorFixture::EditorFixture()
{
    kp::StuffRepository::setDisplayScale(1.0);
    resources = std::make_unique<Resources>(installation.getSettings());

    // The core stays null if this fails or the created filter is of another type, so check it
    // before makeEditor.
    if (resources->initialise())
        core.reset(dynamic_cast<Core*>(createPluginFilter()));
}

EditorFixture::~EditorFixture()
{
    // The editor was given the core's raw pointer, so it goes first.
    editor.reset();
    core.reset();
    resources.reset();
}

Editor& EditorFixture::makeEditor()
{
    EXPECT_NE(core, nullptr);
    EXPECT_TRUE(assets::checkArchives(juce::File(generated::installationBuild::assetsBox)));
    Editor::getNewVersionQueryFlag() = true; // no web service here

    // The temporary installation has no preset databases: their alerts count as shown.
    auto& alerts = kp::PluginSimpleEditorContent::AlertFlags::process();
    alerts.factoryDatabase = 1;
    alerts.userDatabase = 1;
    editor = std::make_unique<Editor>(core.get());
    return *editor;
}
} // namespace editortest

#pragma once

#include "product/editor/family/ZelsEditor.h"
#include "product/engine/Core.h"
#include "product/engine/Resources.h"
#include "support/MessageLoop.h"
#include "support/TemporaryInstallation.h"

#include <gtest/gtest.h>

#include <memory>

namespace familytest
{
/** A family editor over the installed scribble archive (or an archive the test gives). */
class TestEditor : public ZelsEditor
{
public:
    TestEditor(ZelsCore& core, kp::box::Box& box, const Options& options = {});
    ~TestEditor() override;

    kp::box::Box* getScribbleBox() override { return &box; }

private:
    kp::box::Box& box;
};

/** The product's resources over a temporary installation, a product core, and a 600 x 300
    family editor over them, built by makeEditor and brought up to date by its first
    refresh. */
class FamilyEditorTest : public ::testing::Test
{
protected:
    FamilyEditorTest();
    ~FamilyEditorTest() override;

    /** Builds the editor and runs its first asynchronous refresh. */
    TestEditor& makeEditor(kp::box::Box* box = nullptr);

    /** The current setup's note. */
    const ZelsSetup::Scribble& scribble(int id);
    /** Adds a note with notification and returns its id. */
    int addScribble(const juce::String& text, juce::Point<int> centre, float height);

    kp::PreferencesSet& preferences() { return *resources->getPreferencesSet(); }
    ZelsSetup& setup();

    /** The build's installed scribble archive. */
    static kp::box::Box& installedScribbleBox();

    zeltest::ScopedMessageLoop messageLoop;
    zeltest::TemporaryInstallation installation;
    std::unique_ptr<Resources> resources;
    std::unique_ptr<Core> core;
    std::unique_ptr<TestEditor> editor;
};
} // namespace familytest

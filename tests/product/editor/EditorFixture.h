#pragma once

#include "product/editor/Editor.h"
#include "product/engine/Core.h"
#include "product/engine/Resources.h"
#include "support/MessageLoop.h"
#include "support/TemporaryInstallation.h"

#include <gtest/gtest.h>

#include <memory>

namespace editortest
{
/** The product's resources over a temporary installation and a product core; makeEditor
    builds the panel over the build's sprite archives, with the new-version query kept off. */
class EditorFixture : public ::testing::Test
{
protected:
    EditorFixture();
    ~EditorFixture() override;

    Editor& makeEditor();

    kp::PreferencesSet& preferences() { return *resources->getPreferencesSet(); }

    zeltest::ScopedMessageLoop messageLoop;
    zeltest::TemporaryInstallation installation;
    std::unique_ptr<Resources> resources;
    std::unique_ptr<Core> core;
    std::unique_ptr<Editor> editor;
};
} // namespace editortest

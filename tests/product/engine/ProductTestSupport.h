#pragma once

#include "support/MessageLoop.h"
#include "support/TemporaryInstallation.h"
#include "product/engine/Core.h"
#include "product/engine/Resources.h"

#include <gtest/gtest.h>

#include <memory>

// Helpers of the product tests: the product's resources over a temporary installation, and
// cores made by the product's factory.
namespace producttest
{
/** A message loop, a temporary installation and, from start() on, the product's resources
    over it; cores made with createCore() use them. Everything goes in reverse order. */
class ProductTest : public ::testing::Test
{
protected:
    ProductTest();
    ~ProductTest() override;

    /** Creates and initialises the resources; true when they initialised. Files the test
        puts in the user folder before this are there at start-up. */
    bool start();

    /** A core from createPluginFilter, as a Core; null when the factory gave the placeholder. */
    std::unique_ptr<Core> createCore();

    /** The user folder, which exists from construction on. */
    juce::File getUserDataFolder() const { return installation.getUserDataFolder(); }

    zeltest::ScopedMessageLoop messageLoop;
    zeltest::TemporaryInstallation installation;
    std::unique_ptr<Resources> resources;
};

/** The value of a parameter of the core's current setup, normalised. */
float getNormalisedValue(kp::PluginCore& core, const juce::String& parameterId);

/** The core's state of the mode as a blob. */
juce::MemoryBlock getState(kp::PluginCore& core, int mode);
} // namespace producttest

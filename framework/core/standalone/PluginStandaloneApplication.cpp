/*
 * Starts the stand-alone program by creating and showing its one main window, which the
 * application object owns and other code reaches through getMainWindow.
 */
#include "PluginStandaloneApplication.h"

namespace kp
{
namespace
{
constexpr juce::uint32 windowBackgroundArgb = 0xffadd8e6;
}

const juce::String PluginStandaloneApplication::getApplicationName()
{
    return ZEL_PRODUCT_NAME;
}

const juce::String PluginStandaloneApplication::getApplicationVersion()
{
    return ZEL_PRODUCT_VERSION;
}

void PluginStandaloneApplication::initialise(const juce::String&)
{
    mainWindow = std::make_unique<PluginStandaloneWindow>(getApplicationName(),
                                                          juce::Colour(windowBackgroundArgb));
    mainWindow->setVisible(true);
}

PluginStandaloneWindow* PluginStandaloneApplication::getMainWindow()
{
    auto* app = dynamic_cast<PluginStandaloneApplication*>(juce::JUCEApplication::getInstance());
    // The result is also null while the window's constructor runs, since mainWindow is assigned
    // only afterwards.
    return app != nullptr ? app->mainWindow.get() : nullptr;
}
} // namespace kp

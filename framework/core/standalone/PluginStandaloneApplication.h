#pragma once

#include "framework/core/standalone/PluginStandaloneWindow.h"

namespace kp
{
/** The stand-alone program: one instance at a time, one main window. */
class PluginStandaloneApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override { return false; }

    void initialise(const juce::String& commandLine) override;
    void shutdown() override {}
    void anotherInstanceStarted(const juce::String&) override {}

    /** The running application's window, or null. */
    static PluginStandaloneWindow* getMainWindow();

private:
    std::unique_ptr<PluginStandaloneWindow> mainWindow;
};
} // namespace kp

#pragma once

#include "framework/core/processor/PluginCore.h"

#include <atomic>

namespace kp
{
/** The base of a product's editor content (derived together with juce::Component). It follows
    the core, can merge new factory banks into the user's preset database when an editor opens,
    and on the first message-loop turn tells the user, once per process, when a preset
    database could not be opened (revealing the user database's file or folder first), and
    how many factory banks it merged. The alerts go through UiServices and do not block.
    Message thread only. */
class PluginSimpleEditorContent : public PluginCore::Listener, public juce::AsyncUpdater
{
public:
    /** Which database alerts have been shown; one record serves the whole process. Each alert
        is shown only by the caller that moves its flag from 0 to 1. Any thread. */
    struct AlertFlags
    {
        std::atomic<int> factoryDatabase{0};
        std::atomic<int> userDatabase{0};

        /** The record of the process. */
        static AlertFlags& process();
    };

    struct Options
    {
        /** Merge the factory banks made after the user database's version (65544). */
        bool importNewFactoryBanks = false;
        /** The record the database alerts are kept in; null for the process's. */
        AlertFlags* alertFlags = nullptr;
    };

    /** The version code the merged factory banks are brought up to ("1.0.8"). */
    static constexpr int factoryBanksTargetVersionCode = 65544;

    PluginSimpleEditorContent(PluginCore& core, const Options& options);
    ~PluginSimpleEditorContent() override;

    void stateLoaded(PluginCore*, int mode) override;

    /** The start-up alerts, then refresh(). */
    void handleAsyncUpdate() override;

    PluginCore& getCore() const noexcept { return core; }

private:
    int importNewFactoryBanks();
    void alertAboutDatabases(juce::Component* associated);

    PluginCore& core;
    AlertFlags& alertFlags;
    int newBankCount = 0;

    JUCE_DECLARE_NON_COPYABLE(PluginSimpleEditorContent)
};
} // namespace kp

#pragma once

#include "framework/presets/PresetManager.h"
#include "framework/ui/binders/CarerTestCore.h"
#include "framework/ui/browser/BankListBox.h"
#include "framework/ui/browser/PluginPresetManagerComponent.h"
#include "framework/ui/browser/PresetListBox.h"
#include "support/PresetFixtures.h"
#include "support/ScriptedUiServices.h"

#include <gtest/gtest.h>

// A browser over real databases in a temporary installation, for the browser's tests.
namespace browsertest
{
/** A window that can host row drags. */
class DragWindow : public juce::Component, public juce::DragAndDropContainer
{
};

/** Banks of a database as "index name" lines, "-" when there is none. */
juce::String banksOf(const juce::File& database);
/** The slots of a bank as "index name flag" lines; "" when empty. */
juce::String presetsOf(const juce::File& database, int bankIndex);

/** A message loop, scripted UI services, a temporary installation whose user and factory
    databases hold the given banks, its resources, a carer-test core, and a browser
    (300 x 400) in a window on the desktop with a mouse. */
class BrowserTest : public ::testing::Test
{
protected:
    BrowserTest() = default;
    ~BrowserTest() override;

    /** Builds everything; presetsPerBank 0 = banks of any size. The user banks get names
        "U<bank>" and presets "U<bank> <slot>"; the factory banks "F<bank>". */
    void start(int presetsPerBank, juce::Array<int> userPresetCounts,
               juce::Array<int> factoryPresetCounts = {2});
    /** Builds a new browser in the window (the old one, when there is one, goes first). */
    void rebuildBrowser();

    kp::PresetManager& user() const { return *resources->getUserPresetManager(); }
    kp::PresetManager& factory() const { return *resources->getFactoryPresetManager(); }
    juce::File userFile() const { return user().getDatabaseFile(); }
    juce::File factoryFile() const { return factory().getDatabaseFile(); }
    juce::String banks() const { return banksOf(userFile()); }
    juce::String presets(int bank) const { return presetsOf(userFile(), bank); }

    /** The core's current state as a preset's content. */
    juce::MemoryBlock coreState() const;
    /** A preset or bank exported by the real exporter into a file of the temporary folder. */
    juce::File writePresetFile(int bank, int slot, const juce::String& fileName) const;
    juce::File writeBankFile(int bank, const juce::String& fileName) const;
    juce::File writeTextFile(const juce::String& fileName, const juce::String& text) const;

    /** A point of a list at a fraction of a row's height (rows past the end lie below the
        last). */
    static juce::Point<int> rowPoint(const juce::ListBox& list, int row, float fraction);
    /** A left click with ctrl (and any further keys) held, as menus are opened. */
    void menuClick(juce::Component& target, juce::Point<int> local,
                   juce::ModifierKeys extraKeys = {});
    /** Files dropped from outside through the window's peer, as the desktop delivers them. */
    void dropFilesThroughPeer(const juce::StringArray& paths, juce::Component& target,
                              juce::Point<int> local);

    /** Selected rows of the two lists, "bankRow/presetRow". */
    juce::String selection() const;
    /** The titles of the message boxes shown so far, cleared. */
    juce::StringArray takeMessageTitles();
    /** The "pm_" action messages sent so far, cleared. */
    juce::StringArray takeChanges();

    zeltest::ScopedMessageLoop messageLoop;
    zeltest::ScriptedUiServices ui;
    zeltest::TemporaryInstallation installation;
    zeltest::TemporaryFolder files;
    std::unique_ptr<kp::PluginResources> resources;
    std::unique_ptr<carertest::CarerTestCore> core;
    std::unique_ptr<zeltest::ActionMessageRecorder> changes;
    DragWindow window;
    std::unique_ptr<kp::PluginPresetManagerComponent> browser;
    std::unique_ptr<zeltest::PeerMouse> mouse;
    juce::MemoryBlock bootstrapState;
};
} // namespace browsertest

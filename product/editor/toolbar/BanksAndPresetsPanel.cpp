/*
 * Gives the browser a hidden parent for its dialogs, linking the two before setSize triggers the
 * first layout.
 */
#include "product/editor/toolbar/BanksAndPresetsPanel.h"

#include "product/editor/lookandfeel/ZelsAlertWindowLookAndFeel.h"

BanksAndPresetsPanel::BanksAndPresetsPanel(kp::PluginCore& core) : browser(core)
{
    setOpaque(true);
    dialogHost.setLookAndFeel(ZelsAlertWindowLookAndFeel::getInstance());
    browser.dialogParent = &dialogHost;
    addChildComponent(dialogHost);
    addAndMakeVisible(browser);
    setSize(panelWidth, panelHeight);
}

BanksAndPresetsPanel::~BanksAndPresetsPanel()
{
    dialogHost.setLookAndFeel(nullptr);
}

void BanksAndPresetsPanel::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff000000));
}

void BanksAndPresetsPanel::resized()
{
    // At 500 x 400 the browser gets 498 x 398, leaving the black fill visible as the frame.
    browser.setBounds(1, 1, juce::jmax(0, getWidth() - 2), juce::jmax(0, getHeight() - 2));
    dialogHost.setBounds(browser.getBounds());
}

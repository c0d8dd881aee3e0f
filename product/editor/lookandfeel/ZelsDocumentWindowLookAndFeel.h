#pragma once

#include "product/editor/lookandfeel/ZelsButtonLookAndFeel.h"

/** The family's small windows (JUCE-drawn title bars): a frame and a title plate in the
    button colour, the name centred, and a close button with a light cross as the only
    title-bar button. One shared instance (getInstance). Message thread. */
class ZelsDocumentWindowLookAndFeel : public juce::LookAndFeel_V2
{
public:
    ZelsDocumentWindowLookAndFeel();

    /** The shared instance, built on the first call and kept until the program ends. */
    static ZelsDocumentWindowLookAndFeel* getInstance();

    void fillResizableWindowBackground(juce::Graphics&, int w, int h,
                                       const juce::BorderSize<int>&,
                                       juce::ResizableWindow&) override;
    void drawResizableWindowBorder(juce::Graphics&, int w, int h,
                                   const juce::BorderSize<int>& border,
                                   juce::ResizableWindow&) override;
    void drawDocumentWindowTitleBar(juce::DocumentWindow&, juce::Graphics&, int w, int h,
                                    int titleSpaceX, int titleSpaceW, const juce::Image* icon,
                                    bool drawTitleTextOnLeft) override;
    /** A "closeButton" for the close type; null for every other type. */
    juce::Button* createDocumentWindowButton(int buttonType) override;
    void positionDocumentWindowButtons(juce::DocumentWindow&, int titleBarX, int titleBarY,
                                       int titleBarW, int titleBarH,
                                       juce::Button* minimiseButton,
                                       juce::Button* maximiseButton, juce::Button* closeButton,
                                       bool positionTitleBarButtonsOnLeft) override;

    /** Space kept free around the title plate and between title-bar buttons. */
    int titleBarInset = 2;
    juce::Font titleFont;
    ZelsButtonLookAndFeel closeButtonLookAndFeel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZelsDocumentWindowLookAndFeel)
};

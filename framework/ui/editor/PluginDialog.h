#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace kp
{
/** The framework's modal dialog window: the shared white theme, no border, the native title
    bar, not resizable, hidden from accessibility clients, with the scale of the component it
    is centred on. It carries its modal id in the window property of setModalId. From one
    second after it opened, a click on another window that it does not overlap brings it over
    that window, so a dialog opened for one of two editors comes to the one in use.

    A dialog deletes itself with its content when its modal state ends: its close button, an
    ExitModalStateButton, exitCurrentModalState or exitAllModalStates. Without a close button
    the window manager's close request is ignored, so a wait panel stays until its opener ends
    it. Message thread only. */
class PluginDialog : public juce::DocumentWindow
{
public:
    /** Time after opening before a click elsewhere re-centres the dialog. */
    static constexpr juce::int64 recentringDelayMs = 1000;

    PluginDialog(const juce::String& title, int requiredButtons);
    ~PluginDialog() override;

    void closeButtonPressed() override;
    juce::BorderSize<int> getBorderThickness() override { return {}; }
    float getDesktopScaleFactor() const override { return scale; }
    /** Re-centres over the clicked window when the rule allows it, then comes to the front. */
    void inputAttemptWhenModal() override;

    /** Where a dialog opened at openTimeMs moves at nowMs after a click on a window: centred
        over it when at least recentringDelayMs have passed and the two do not overlap (or
        either is empty); nothing otherwise. Screen coordinates. */
    static std::optional<juce::Point<int>> findRecentredPosition(juce::int64 openTimeMs,
                                                                 juce::int64 nowMs,
                                                                 juce::Rectangle<int> dialog,
                                                                 juce::Rectangle<int> window);

    /** Shows the content (the dialog takes it) in a new modal dialog with that title and
        title-bar buttons, centred around the component (on the display when null), marked with
        the modal id. The modal manager takes the callback (may be null) and calls it with the
        result. */
    static void showModalDialog(const juce::String& title, int requiredButtons,
                                juce::Component* content, int modalId,
                                juce::Component* componentToCentreAround,
                                juce::ModalComponentManager::Callback* callback);

    /** A new label named "messageLabel" sized to the message's lines in the font; it takes no
        mouse clicks. The caller owns it. */
    static juce::Label* createMessageLabel(const juce::String& message, const juce::Font& font,
                                           juce::Justification justification);

    /** A message with an "OK" button, in the theme's alert font. */
    static void showMessage(const juce::String& title, const juce::String& message,
                            juce::Justification justification, int modalId,
                            juce::Component* componentToCentreAround);

    /** A centred message beside a spinning wheel, without a button: the code that opened it
        ends it with exitCurrentModalState. */
    static void showWaitMessage(const juce::String& title, const juce::String& message, int modalId,
                                juce::Component* componentToCentreAround);

    /** A text button (its name is its text) that ends the topmost modal component with its
        result code. */
    class ExitModalStateButton : public juce::TextButton
    {
    public:
        explicit ExitModalStateButton(const juce::String& name, int resultCode = 0);

        void clicked() override;

    private:
        const int resultCode;
    };

private:
    const bool hasCloseButton;
    juce::int64 openTimeMs = 0;
    float scale = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PluginDialog)
};
} // namespace kp

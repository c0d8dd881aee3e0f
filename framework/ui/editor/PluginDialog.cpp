/*
 * Builds modal windows around a content component and leaves their deletion to JUCE's modal
 * manager. The message and wait variants measure their text, lay out a panel by hand and pass it
 * to showModalDialog, which sizes the window to it, sets the scale, centres it, tags it with the
 * id and enters the modal state, in that order. The opening time is stamped last, and its value of
 * 0 until then switches re-centring off. Clicks blocked by the dialog come back through
 * inputAttemptWhenModal, which may move it before raising it.
 */
#include "framework/ui/editor/PluginDialog.h"

#include "framework/ui/container/ComponentContainer.h"
#include "framework/ui/lookandfeel/SnowWhiteTheme.h"
#include "framework/ui/widgets/ModalState.h"
#include "framework/ui/widgets/WaitingWheel.h"

#include <cmath>

namespace kp
{
namespace
{
const juce::Colour dialogBackground(90, 90, 90);
constexpr float labelWidthFactor = 1.025f;
constexpr float lineHeightFactor = 1.3f;
constexpr int margin = 10;
constexpr int okButtonWidth = 50, okButtonHeight = 30;
constexpr int minimumWheelSide = 40, maximumWheelSide = 70;

/** The nearest integer, halves to the even one. */
int roundHalfToEven(double value)
{
    return (int)std::nearbyint(value);
}

juce::StringArray splitLines(const juce::String& text)
{
    juce::StringArray lines;
    // The carriage-return and line-feed pair is folded first, or it would count as two line ends.
    // Blank lines stay as empty tokens and so keep their height in the label. Empty text gives no
    // tokens.
    lines.addTokens(text.replace("\r\n", "\n").replaceCharacter('\r', '\n'), "\n", {});
    return lines;
}

/** The panel of a ready-made message; it deletes what it holds. */
ComponentContainer* makePanel()
{
    return new ComponentContainer("panel", true, true);
}
} // namespace

PluginDialog::PluginDialog(const juce::String& title, int requiredButtons)
    : juce::DocumentWindow(title, dialogBackground, requiredButtons, true),
      hasCloseButton((requiredButtons & closeButton) != 0)
{
    setLookAndFeel(&SnowWhiteTheme::getInstance());
    setUsingNativeTitleBar(true);
}

PluginDialog::~PluginDialog()
{
    setLookAndFeel(nullptr);
}

void PluginDialog::closeButtonPressed()
{
    // Ending the modal state is what gets the dialog deleted, later from the message loop, so it
    // must not be deleted here.
    if (hasCloseButton)
        exitModalState(0);
}

void PluginDialog::inputAttemptWhenModal()
{
    juce::DocumentWindow::inputAttemptWhenModal();

    if (openTimeMs != 0 && isOnDesktop())
    {
        const auto mouse =
            juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().toInt();

        // Null when no component on this JUCE desktop lies under the mouse; the dialog then keeps
        // its place.
        if (auto* under = juce::Desktop::getInstance().findComponentAt(mouse))
        {
            const auto window = under->getTopLevelComponent()->getScreenBounds();

            if (const auto position = findRecentredPosition(
                    openTimeMs, juce::Time::currentTimeMillis(), getScreenBounds(), window))
                setTopLeftPosition(*position);
        }
    }

    toFront(true);
}

std::optional<juce::Point<int>> PluginDialog::findRecentredPosition(juce::int64 openTimeMs,
                                                                    juce::int64 nowMs,
                                                                    juce::Rectangle<int> dialog,
                                                                    juce::Rectangle<int> window)
{
    // A dialog opened at 5000 stays put for a click at 5999 and may move from 6000 on.
    if (openTimeMs == 0 || nowMs - openTimeMs < recentringDelayMs || dialog.intersects(window))
        return std::nullopt;

    // An 800 by 600 window at (100, 100) and a 300 by 200 dialog give (350, 300).
    return juce::Point<int>(window.getX() + window.getWidth() / 2 - dialog.getWidth() / 2,
                            window.getY() + window.getHeight() / 2 - dialog.getHeight() / 2);
}

void PluginDialog::showModalDialog(const juce::String& title, int requiredButtons,
                                   juce::Component* content, int modalId,
                                   juce::Component* componentToCentreAround,
                                   juce::ModalComponentManager::Callback* callback)
{
    auto* dialog = new PluginDialog(title, requiredButtons);
    // Resizes the window to the content, so the content needs its final size before it is passed
    // in.
    dialog->setContentOwned(content, true);
    dialog->setResizable(false, false);
    dialog->setAccessible(false);

    // No JUCE application object means the code runs as a plug-in inside a host, whose own windows
    // could otherwise cover the dialog.
    if (juce::JUCEApplicationBase::getInstance() == nullptr)
        dialog->setAlwaysOnTop(true);

    // Set before centring, which reads it back through getDesktopScaleFactor.
    dialog->scale =
        componentToCentreAround != nullptr
            ? juce::Component::getApproximateScaleFactorForComponent(componentToCentreAround)
            : juce::Desktop::getInstance().getGlobalScaleFactor();
    dialog->centreAroundComponent(componentToCentreAround, dialog->getWidth(), dialog->getHeight());
    setModalId(*dialog, modalId);
    // The last argument makes the modal manager delete the dialog when the modal state ends;
    // nothing else here owns it.
    dialog->enterModalState(true, callback, true);
    dialog->openTimeMs = juce::Time::currentTimeMillis();
}

juce::Label* PluginDialog::createMessageLabel(const juce::String& message, const juce::Font& font,
                                              juce::Justification justification)
{
    const auto lines = splitLines(message);
    int width = 0;

    // The widest line decides, with 2.5 % of slack: 200 px of text gives 205.
    for (const auto& line : lines)
        width =
            juce::jmax(width, roundHalfToEven(font.getStringWidthFloat(line) * labelWidthFactor));

    auto* label = new juce::Label("messageLabel", message);
    label->setFont(font);
    label->setInterceptsMouseClicks(false, false);
    // The size leaves no room for the label's default border, which would wrap the widest line.
    label->setBorderSize({});
    label->setSize(width, roundHalfToEven(lines.size() * font.getHeight() * lineHeightFactor));
    label->setJustificationType(justification);
    return label;
}

void PluginDialog::showMessage(const juce::String& title, const juce::String& message,
                               juce::Justification justification, int modalId,
                               juce::Component* componentToCentreAround)
{
    auto* label = createMessageLabel(message, SnowWhiteTheme::getInstance().getAlertWindowFont(),
                                     justification);
    const auto labelWidth = label->getWidth(), labelHeight = label->getHeight();
    auto* button = new ExitModalStateButton("OK", 0);
    button->setSize(okButtonWidth, okButtonHeight);

    auto* panel = makePanel();
    panel->addComponent(label, true);
    panel->addComponent(button, true);
    // The extra 60 is three margins and the button's height: a 200 by 40 label gives a 220 by 100
    // panel, with the button at (85, 60) and 10 px left under it.
    panel->setSize(labelWidth + 2 * margin, labelHeight + 60);
    label->setTopLeftPosition(margin, margin);
    button->setTopLeftPosition((labelWidth - okButtonWidth + 2 * margin) / 2,
                               labelHeight + 2 * margin);

    showModalDialog(title, 0, panel, modalId, componentToCentreAround, nullptr);
}

void PluginDialog::showWaitMessage(const juce::String& title, const juce::String& message,
                                   int modalId, juce::Component* componentToCentreAround)
{
    auto* label = createMessageLabel(message, SnowWhiteTheme::getInstance().getAlertWindowFont(),
                                     juce::Justification::centred);
    const auto labelWidth = label->getWidth(), labelHeight = label->getHeight();
    const auto side = juce::jlimit(minimumWheelSide, maximumWheelSide, labelHeight);

    auto* wheel = new WaitingWheel("waitingWheel");
    wheel->setSpokeColour(juce::Colours::black);
    wheel->setSize(side, side);

    auto* panel = makePanel();
    panel->addComponent(wheel, true);
    panel->addComponent(label, true);
    // A 200 by 104 label gives a wheel of 70, its upper limit, a 300 by 124 panel, the wheel at
    // (10, 27) and the label at (90, 10).
    panel->setSize(side + labelWidth + 3 * margin, juce::jmax(labelHeight, side) + 2 * margin);
    wheel->setTopLeftPosition(margin, (panel->getHeight() - side) / 2);
    label->setTopLeftPosition(side + 2 * margin, margin);
    wheel->start();

    showModalDialog(title, 0, panel, modalId, componentToCentreAround, nullptr);
}

PluginDialog::ExitModalStateButton::ExitModalStateButton(const juce::String& name, int result)
    : juce::TextButton(name), resultCode(result)
{
    setButtonText(name);
}

void PluginDialog::ExitModalStateButton::clicked()
{
    exitCurrentModalState(resultCode);
}
} // namespace kp

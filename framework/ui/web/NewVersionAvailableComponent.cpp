/*
 * Runs the new-version check on a background thread and, when there is something to offer, shows
 * the dialog that records the user's answer. Control goes from the launcher's thread, through the
 * server query and the reminder file, to a function posted to the message thread that builds the
 * dialog. The two halves share no live objects: the query result and the arguments travel by copy,
 * and each half opens the reminder file itself.
 */
#include "framework/ui/web/NewVersionAvailableComponent.h"

#include "framework/core/threads/LambdaThreadLauncher.h"
#include "framework/ui/editor/PluginDialog.h"
#include "framework/ui/lookandfeel/SnowWhiteTheme.h"
#include "framework/ui/platform/UiServices.h"
#include "framework/ui/widgets/LabelStyle.h"
#include "framework/ui/widgets/ModalState.h"

namespace kp
{
namespace
{
constexpr int stopTimeoutMs = 60000;
constexpr int closeButtonOnly = 4;

// Runs on the message thread, some time after the check began. The safe pointer yields null if the
// component was deleted meanwhile.
void showDialog(const NewVersionAvailableComponent::EnterModalArgs& args,
                const CalvenorServer::VersionCheckResult& result,
                juce::Component::SafePointer<juce::Component> centreAround)
{
    auto* content = new NewVersionAvailableComponent("newVersionAvailableComponent", result,
                                                     args.remindFile, args.currentTimeMs);
    PluginDialog::showModalDialog("New version available", closeButtonOnly, content,
                                  NewVersionAvailableComponent::modalId, centreAround.getComponent(), nullptr);
}
} // namespace

void NewVersionAvailableComponent::enterModalWindowIfNeeded(const EnterModalArgs& args)
{
    // The editor may be gone by the time the answer comes: the dialog then centres on the display.
    juce::Component::SafePointer<juce::Component> centreAround(args.componentToCentreAround);
    auto& launcher = args.launcher != nullptr ? *args.launcher : LambdaThreadLauncher::getInstance();

    // The launched function outlives this call, so it holds its own copy of args. The raw
    // componentToCentreAround in that copy may dangle by then; only centreAround may be used.
    launcher.launch({ [args, centreAround] {
                         CalvenorServer server(args.endpoint, args.services());
                         CalvenorServer::VersionCheckResult result;
                         const auto checked = server.checkForNewVersion(args.productCode, ZEL_PRODUCT_VERSION, false, true,
                                                                        args.flag, args.extraText, result);

                         // A failed check ends silently, as does one without a newer version. The
                         // exit flag is tested here because the query may have blocked for a long
                         // time, and again after the file is read.
                         if (checked.failed() || !result.newVersionAvailable || juce::Thread::currentThreadShouldExit())
                             return;

                         // The temporary reminders object is gone once the condition is evaluated,
                         // before the dialog opens its own on the same file.
                         if (!VersionReminders(args.remindFile).shouldOffer(result.version, args.currentTimeMs())
                             || juce::Thread::currentThreadShouldExit())
                             return;

                         // JUCE components may be created and touched only on the message thread,
                         // hence the hand-over with copies of everything needed.
                         juce::MessageManager::callAsync([args, result, centreAround] { showDialog(args, result, centreAround); });
                     },
                      "newVersionCheck", stopTimeoutMs });
}

NewVersionAvailableComponent::NewVersionAvailableComponent(const juce::String& componentName,
                                                           const CalvenorServer::VersionCheckResult& result,
                                                           const juce::File& remindFile,
                                                           std::function<juce::int64()> clockMs)
    : ComponentContainer(componentName, true, true),
      version(result.version),
      downloadUrl(result.downloadUrl),
      changelog(result.changelogText),
      reminders(remindFile),
      currentTimeMs(std::move(clockMs))
{
    LabelStyle style;
    style.justification = juce::Justification(juce::Justification::horizontallyCentred | juce::Justification::top);
    style.font = SnowWhiteTheme::getInstance().fonts[1];
    // A scale of 1 keeps the text from being squeezed horizontally to fit.
    style.minimumHorizontalScale = 1.0f;

    juce::String text = "A new version of " ZEL_PRODUCT_NAME " is available";
    if (version.isNotEmpty())
        text << " (" << version << ")";
    text << ".\n\nDo you want to download it?";

    textLabel = createLabel("textLabel", text, style);
    textLabel->setBounds(20, 20, 460, 60);
    addComponent(textLabel, true, {});

    changelogText = new juce::TextEditor("changelogText");
    changelogText->setScrollBarThickness(15);
    changelogText->setMultiLine(true, true);
    changelogText->setReadOnly(true);
    changelogText->setBounds(20, 100, 460, 140);
    changelogText->setColour(juce::TextEditor::backgroundColourId, juce::Colours::white.withAlpha(0.1f));
    changelogText->setColour(juce::TextEditor::textColourId, juce::Colour(0xff413b33));
    changelogText->setText(changelog, false);
    // The editor is added even without a change log but stays hidden, so the pointer is valid in
    // both layouts.
    addComponent(changelogText, changelog.isNotEmpty(), {});

    // With a change log the editor ends at 240 and the buttons start at 260, giving a height of
    // 310. Without one the buttons move up to 100 and the height is 150.
    const auto buttonsY = changelog.isNotEmpty() ? 260 : 100;
    yesButton = addButton("yesButton", "Yes", 20, buttonsY);
    yesButton->addShortcut(juce::KeyPress(juce::KeyPress::returnKey));
    notNowButton = addButton("notNowButton", "Not now", 180, buttonsY);
    notNowButton->addShortcut(juce::KeyPress(juce::KeyPress::escapeKey));
    // No shortcut here, unlike the other two: Return and Escape never skip a version.
    skipVersionButton = addButton("skipVersionButton", "Skip this version", 340, buttonsY);

    setSize(500, buttonsY + 50);
    // The component's own area lets clicks through while its children still receive them.
    setInterceptsMouseClicks(false, true);
}

// The fixed width of 140 matches the callers' x steps of 160: the buttons span 20-160, 180-320 and
// 340-480, leaving a margin of 20 in the width of 500.
juce::TextButton* NewVersionAvailableComponent::addButton(const juce::String& name, const juce::String& text, int x, int y)
{
    auto* button = new juce::TextButton(name);
    button->setButtonText(text);
    button->setBounds(x, y, 140, 30);
    button->addListener(this);
    addComponent(button, true, {});
    return button;
}

// Each button closes the dialog. "Not now" pressed at time 1000 stores 86401000, and skipping
// stores -1, which shouldOffer rejects at any time. "Yes" stores nothing, so a later check can
// offer the same version again. An answer reaches the disk when reminders is destroyed.
void NewVersionAvailableComponent::buttonClicked(juce::Button* button)
{
    if (button == yesButton)
        UiServices::getInstance().openWebAddress(downloadUrl.toString(true));
    else if (button == notNowButton)
        reminders.remindLater(version, currentTimeMs());
    else if (button == skipVersionButton)
        reminders.skip(version);

    exitCurrentModalState(1);
}
} // namespace kp

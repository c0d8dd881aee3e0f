#pragma once

#include "framework/ui/web/CalvenorServer.h"
#include "framework/ui/web/VersionReminders.h"
#include "framework/ui/container/ComponentContainer.h"

namespace kp
{
class LambdaThreadLauncher;

/** The new-version notice: asks the web service once in the background whether a newer
    version exists and, unless the user postponed or skipped that version, offers it in a
    modal dialog with "Yes" (open the download page), "Not now" (a day later) and "Skip this
    version".

    Threading: enterModalWindowIfNeeded on the message thread; the query and the reminder file
    are read on a background thread; only the posted function and the dialog touch
    components, on the message thread. */
class NewVersionAvailableComponent : public ComponentContainer, private juce::Button::Listener
{
public:
    struct EnterModalArgs
    {
        juce::int32 productCode = -1;
        juce::File remindFile;
        bool flag = false;
        juce::String extraText;
        juce::Component* componentToCentreAround = nullptr;
        /** null: the process-wide launcher. */
        LambdaThreadLauncher* launcher = nullptr;
        /** The service asked and what it is asked through; the program keeps the defaults. */
        juce::URL endpoint = CalvenorServer::getDefaultEndpoint();
        std::function<CalvenorServer::Services()> services = CalvenorServer::getDefaultServices;
        /** Milliseconds since 1970, for the reminders. */
        std::function<juce::int64()> currentTimeMs = [] { return juce::Time::currentTimeMillis(); };
    };

    /** Starts the background check and returns at once. */
    static void enterModalWindowIfNeeded(const EnterModalArgs& args);

    NewVersionAvailableComponent(const juce::String& componentName,
                                 const CalvenorServer::VersionCheckResult& result,
                                 const juce::File& remindFile,
                                 std::function<juce::int64()> currentTimeMs = [] { return juce::Time::currentTimeMillis(); });

    static constexpr int modalId = 5;

private:
    void buttonClicked(juce::Button* button) override;
    juce::TextButton* addButton(const juce::String& name, const juce::String& text, int x, int y);

    const juce::String version;
    const juce::URL downloadUrl;
    const juce::String changelog;
    VersionReminders reminders;
    const std::function<juce::int64()> currentTimeMs;

    juce::Label* textLabel = nullptr;
    juce::TextEditor* changelogText = nullptr;
    juce::TextButton* yesButton = nullptr;
    juce::TextButton* notNowButton = nullptr;
    juce::TextButton* skipVersionButton = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(NewVersionAvailableComponent)
};
} // namespace kp

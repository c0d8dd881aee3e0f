#pragma once

#include "support/AccountProcess.h"

#include <memory>

namespace zeltest
{
/** An X server of its own (Xvfb) on a display number it picks itself, run as the account,
    without access control (local connections only), stopped when the object goes. */
class VirtualDisplay
{
public:
    VirtualDisplay(const TemporaryAccount& account, const juce::File& logFile, int width,
                   int height);
    ~VirtualDisplay();

    /** True when the server runs and has told its display number. */
    bool isRunning() const;

    /** The display's name for $DISPLAY, e.g. ":3". */
    const juce::String& getName() const noexcept { return name; }

private:
    std::unique_ptr<AccountProcess> server;
    juce::String name;

    JUCE_DECLARE_NON_COPYABLE(VirtualDisplay)
};
} // namespace zeltest

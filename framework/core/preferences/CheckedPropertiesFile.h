#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace kp
{
/** Largest settings file read; the program's own are a few kilobytes. */
constexpr juce::int64 maxSettingsFileBytes = 16 * 1024 * 1024;

/** Opens a settings file in JUCE's XML properties form, whose own reader parses it unguarded,
    only once its text has passed XmlTextGuard (and the size bound). A file refused is moved
    aside to "<name>.damaged" (or the next free name like it), so the program starts from the
    defaults and the user's file is kept; result then says why. When it cannot be moved, the
    values live in memory only. Message thread. */
std::unique_ptr<juce::PropertiesFile>
openCheckedPropertiesFile(const juce::File& file, const juce::PropertiesFile::Options& options,
                          juce::Result& result);
} // namespace kp

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <cstdlib>

// What the fuzz targets share: JUCE started once per process, a scratch folder, and a way to
// stop on a broken promise that the sanitizers cannot see.
namespace zelfuzz
{
/** JUCE's GUI side, started before the first input and never shut down. */
void startJuce();

/** A folder of this process's own under the temporary folder, emptied at exit. */
const juce::File& getScratchFolder();

/** Writes the input to a file in the scratch folder and returns it. */
juce::File writeScratchFile(const juce::String& name, const uint8_t* data, size_t size);

/** Stops the run (libFuzzer keeps the input) when a promise of the code under test broke. */
inline void require(bool promiseHolds)
{
    if (!promiseHolds)
        std::abort();
}
} // namespace zelfuzz

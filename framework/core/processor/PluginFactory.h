#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Builds the product's processor: its core, or the failed-load placeholder when the global
    resources could not be initialised. Supplied by the product; the caller owns the result. */
juce::AudioProcessor* createPluginFilter();

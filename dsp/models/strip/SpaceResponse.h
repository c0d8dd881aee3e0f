#pragma once

#include "dsp/models/strip/SpaceStage.h"

#include <juce_core/juce_core.h>

#include <vector>

/** The decoded response of the current space model and its loading into the space's convolver,
    shortened for the long responses by the reverb time multiplier.

    Message thread only: decoding and loading allocate; the convolver hands the new response to
    the audio thread without a lock, and the audio thread never allocates or frees for it. */
class SpaceResponse
{
public:
    static constexpr int firstLongModel = 15;
    static constexpr float responseRate = 44100.0f;

    /** Decodes the model's response (0..24, clamped) and loads it. A response that does not
        decode keeps the previous one loaded and fails. */
    juce::Result setModel(int model, SpaceStage::Convolver& convolver);

    /** The reverb time multiplier (0.1..2) and a reload of the decoded response. */
    juce::Result setTimeMultiplier(float multiplier, SpaceStage::Convolver& convolver);

    /** Loads the decoded response again (a convolver emptied by releaseAll plays it at once). */
    juce::Result load(SpaceStage::Convolver& convolver);

    int getModel() const noexcept { return model; }
    int getDecodedLength() const noexcept { return static_cast<int>(left.size()); }
    /** The samples of the last load (after the shortening). */
    int getLoadedLength() const noexcept { return loadedLength; }

    /** The samples a long response keeps at multiplier t and the first sample of its fade. */
    struct Shortening
    {
        int keptLength, fadeStart;
        float fadeExponent;
    };
    static Shortening shorteningFor(int length, float multiplier) noexcept;

private:
    int model = -1;
    float timeMultiplier = 1.0f;
    int loadedLength = 0;
    std::vector<float> left, right;
};

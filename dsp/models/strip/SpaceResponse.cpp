/*
 * Decodes a space's response, keeps it at full length and hands the convolver either all of it or
 * a shortened, faded copy. Because the decoded vectors stay untouched, setTimeMultiplier can
 * lengthen the response again without decoding.
 */
#include "dsp/models/strip/SpaceResponse.h"

#include "dsp/codec/ImpulseResponseDecoder.h"
#include "dsp/codec/SpaceResponses.h"

#include <algorithm>
#include <cmath>

juce::Result SpaceResponse::setModel(int newModel, SpaceStage::Convolver& convolver)
{
    const int index = std::clamp(newModel, 0, spaceResponses::numResponses - 1);
    const auto entry = spaceResponses::getEntry(index);
    const uint32_t* words = spaceResponses::getWords() + entry.offset;
    const int length = getImpulseResponseLength(words, entry.numWords);
    if (length <= 0)
        return juce::Result::fail("The space's response is damaged.");

    // Decoding goes into new vectors, so a failure leaves left, right and model as they were.
    std::vector<float> newLeft(static_cast<size_t>(length)), newRight(static_cast<size_t>(length));
    if (!decodeImpulseResponse(newLeft.data(), newRight.data(), words, entry.numWords))
        return juce::Result::fail("The space's response is damaged.");

    left = std::move(newLeft);
    right = std::move(newRight);
    model = index;
    return load(convolver);
}

juce::Result SpaceResponse::setTimeMultiplier(float multiplier, SpaceStage::Convolver& convolver)
{
    // The multiplier is kept even if load fails for want of a response, and the next setModel uses
    // it. Models below firstLongModel ignore it.
    timeMultiplier = multiplier;
    return load(convolver);
}

SpaceResponse::Shortening SpaceResponse::shorteningFor(int length, float multiplier) noexcept
{
    // A multiplier of 1 gives p = 0.5: of 44100 samples 22050 are kept, the fade starts at 5512
    // and the exponent is 2. At 2 the whole length stays, with the fade over its second half and
    // an exponent of 0.5.
    const float p = std::clamp(multiplier, 0.1f, 2.0f) / 2.0f;
    Shortening s;
    s.keptLength = static_cast<int>(static_cast<float>(length) * p);
    s.fadeStart = static_cast<int>(static_cast<float>(length) * p * p / 2.0f);
    s.fadeExponent = std::min(2.0f, 3.0f * (1.0f - p) + 0.5f);
    return s;
}

juce::Result SpaceResponse::load(SpaceStage::Convolver& convolver)
{
    if (left.empty())
        return juce::Result::fail("No space is decoded.");

    constexpr bool instant = false;
    const int length = static_cast<int>(left.size());

    if (model < firstLongModel)
    {
        const float* responses[2] = {left.data(), right.data()};
        loadedLength = length;
        return convolver.loadImpulseResponse(responses, length, instant, responseRate);
    }

    const auto s = shorteningFor(length, timeMultiplier);
    std::vector<float> shortLeft(left.begin(), left.begin() + s.keptLength);
    std::vector<float> shortRight(right.begin(), right.begin() + s.keptLength);
    const int fadeLength = s.keptLength - s.fadeStart;
    // The fade starts at exactly 1 and ends at (1 / fadeLength)^fadeExponent, just above zero.
    for (int j = 0; j < fadeLength; ++j)
    {
        const float fade =
            std::pow(static_cast<float>(fadeLength - j) / fadeLength, s.fadeExponent);
        shortLeft[static_cast<size_t>(s.fadeStart + j)] *= fade;
        shortRight[static_cast<size_t>(s.fadeStart + j)] *= fade;
    }

    const float* responses[2] = {shortLeft.data(), shortRight.data()};
    loadedLength = s.keptLength;
    return convolver.loadImpulseResponse(responses, s.keptLength, instant, responseRate);
}

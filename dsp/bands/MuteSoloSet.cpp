/*
 * Setters touch only the raw flags, so update() must follow them before isOn() and displayState()
 * agree with the new settings; init() leaves both sides already consistent.
 */
#include "dsp/bands/MuteSoloSet.h"

#include <algorithm>

void MuteSoloSet::init(int count)
{
    const auto bands = (size_t)std::max(count, 0);
    mute.assign(bands, false);
    solo.assign(bands, false);
    on.assign(bands, true);
    anySolo = false;
}

void MuteSoloSet::setMute(int band, bool shouldMute) noexcept
{
    if (isBand(band))
        mute[(size_t)band] = shouldMute;
}

void MuteSoloSet::setSolo(int band, bool shouldSolo) noexcept
{
    if (isBand(band))
        solo[(size_t)band] = shouldSolo;
}

void MuteSoloSet::update() noexcept
{
    anySolo = std::find(solo.begin(), solo.end(), true) != solo.end();
    // Mute wins over solo: a band with both flags is off, yet its solo still silences the others.
    for (size_t i = 0; i < on.size(); ++i)
        on[i] = (anySolo ? solo[i] : true) && !mute[i];
}

bool MuteSoloSet::isOn(int band) const noexcept
{
    return isBand(band) && on[(size_t)band];
}

int MuteSoloSet::displayState(int band) const noexcept
{
    if (isOn(band))
        return displayOn;
    return isBand(band) && !mute[(size_t)band] ? displaySilencedBySolo : displayMuted;
}

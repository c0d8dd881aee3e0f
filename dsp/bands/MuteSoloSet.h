#pragma once

#include <vector>

/** The mute and solo flags of a set of bands and the state derived from them: a band is on
    (audible) when it is not muted and either no band is soloed or it is soloed itself.

    A plain record: the owner sets flags, then calls update(). init() allocates.
*/
class MuteSoloSet
{
public:
    /** Display states of a band. */
    static constexpr int displayMuted = 0;
    static constexpr int displaySilencedBySolo = 1;
    static constexpr int displayOn = 2;

    /** count bands, none muted or soloed, every band on. */
    void init(int count);

    int getNumBands() const noexcept { return (int)on.size(); }

    /** Out-of-range bands are ignored. */
    void setMute(int band, bool shouldMute) noexcept;
    void setSolo(int band, bool shouldSolo) noexcept;

    /** Recomputes whether any band is soloed and which bands are on. */
    void update() noexcept;

    bool isOn(int band) const noexcept;
    bool isAnySoloed() const noexcept { return anySolo; }

    /** displayOn when the band is on, displaySilencedBySolo when it is not muted but another
        band's solo silences it, displayMuted when it is muted. */
    int displayState(int band) const noexcept;

private:
    bool isBand(int band) const noexcept { return band >= 0 && band < getNumBands(); }

    bool anySolo = false;
    std::vector<bool> mute, solo, on;
};

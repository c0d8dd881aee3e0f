/*
 * Sets mutes and solos on a MuteSoloSet, calls update() and then reads which bands are audible and
 * which state each shows. A mute wins over a solo on the same band, and one solo silences the
 * bands without one. The queries come after update() in both tests, since that call follows the
 * setters.
 */
#include "dsp/bands/MuteSoloSet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
TEST(MuteSoloSet, OnAndDisplayStatesForEachCombination)
{
    struct Case
    {
        std::string mutes, solos; // per band: 'x' set, '.' clear
        std::vector<bool> on;
        // 0 for a muted band, 1 for an unmuted band silenced by a solo elsewhere, 2 for an audible
        // one.
        std::vector<int> display;
    };
    const Case cases[] = {
        {"...", "...", {true, true, true}, {2, 2, 2}},
        {"..x", ".x.", {false, true, false}, {1, 2, 0}},
        {"x..", "...", {false, true, true}, {0, 2, 2}},
        {"...", "x.x", {true, false, true}, {2, 1, 2}},
        {".x.", ".x.", {false, false, false}, {1, 0, 1}}, // soloed and muted: nothing audible
        {"xxx", "...", {false, false, false}, {0, 0, 0}},
        {"x..", "xx.", {false, true, false}, {0, 2, 1}},
    };

    for (const auto& c : cases)
    {
        MuteSoloSet set;
        set.init(3);
        for (int band = 0; band < 3; ++band)
        {
            set.setMute(band, c.mutes[(size_t)band] == 'x');
            set.setSolo(band, c.solos[(size_t)band] == 'x');
        }
        set.update();

        for (int band = 0; band < 3; ++band)
        {
            EXPECT_EQ(set.isOn(band), c.on[(size_t)band]) << c.mutes << " " << c.solos << band;
            EXPECT_EQ(set.displayState(band), c.display[(size_t)band])
                << c.mutes << " " << c.solos << band;
        }
    }
}

TEST(MuteSoloSet, ClearingTheLastSoloTurnsEveryUnmutedBandBackOn)
{
    MuteSoloSet set;
    set.init(4);
    set.setSolo(2, true);
    set.setMute(3, true);
    set.update();
    EXPECT_TRUE(set.isAnySoloed());

    set.setSolo(2, false);
    set.setSolo(7, true); // out of range: ignored
    set.update();
    EXPECT_FALSE(set.isAnySoloed());
    // Band 3 stays off because its own mute outlives the solo.
    EXPECT_EQ(std::vector<bool>({set.isOn(0), set.isOn(1), set.isOn(2), set.isOn(3)}),
              std::vector<bool>({true, true, true, false}));
    // A band index out of range reads as off.
    EXPECT_FALSE(set.isOn(-1));
}
} // namespace

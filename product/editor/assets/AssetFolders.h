/*
 * Defines the sprite archives as two parallel lists, an enum for code and a table of folder paths.
 * An enum value is used as a position, both in the folder table and in the generated manifest that
 * AssetManifest.cpp indexes, so all three must keep the same order.
 */
#pragma once

#include <cstddef>
#include <iterator>

/** The product editor's 51 sprite archives below the system folder's "assets_box", one per
    folder, in the order they are registered and checked. The artwork generator makes one
    archive per folder in this order. */
namespace assets
{
// Values must stay consecutive from 0, so give none of them an explicit number. A new archive goes
// at the same position here and in the folder table, and the generated manifest has to be made
// again to match. Keep wheels last, because the count check below relies on it.
enum class Archive
{
    scribble,
    bg,
    masterEq,
    masterEqLed,
    masterFreq1,
    masterFreq2,
    masterGain1,
    masterGain2,
    masterMaster,
    masterNoise,
    masterQ1,
    masterQ2,
    masterStereo,
    masterStereoLed,
    masterWow,
    monoInLevel,
    monoLink,
    monoLinkLed,
    monoMeter,
    monoMix,
    monoPlay1,
    monoPlay2,
    monoPlay3,
    monoPlay4,
    monoRec1,
    monoRec2,
    monoRec3,
    monoRec4,
    monoSelector,
    monoSwell,
    monoSync,
    monoSyncLabels,
    monoSyncLed,
    monoTime,
    monoTone,
    stereoLink,
    stereoLinkLed,
    stereoMeter,
    stereoPlay1,
    stereoPlay2,
    stereoPlay3,
    stereoPlay4,
    stereoRec1,
    stereoRec2,
    stereoRec3,
    stereoRec4,
    stereoSelector,
    stereoStereoMode,
    stereoSwell,
    stereoTimeOffset,
    wheels
};

// Entry n belongs to the enum value n: Archive::masterEqLed is 3, and folders[3] is
// "master/eq_led".
inline constexpr const char* folders[] = {"scribble",        "bg",
                                          "master/eq",       "master/eq_led",
                                          "master/freq1",    "master/freq2",
                                          "master/gain1",    "master/gain2",
                                          "master/master",   "master/noise",
                                          "master/q1",       "master/q2",
                                          "master/stereo",   "master/stereo_led",
                                          "master/wow",      "mono/in_level",
                                          "mono/link",       "mono/link_led",
                                          "mono/meter",      "mono/mix",
                                          "mono/play1",      "mono/play2",
                                          "mono/play3",      "mono/play4",
                                          "mono/rec1",       "mono/rec2",
                                          "mono/rec3",       "mono/rec4",
                                          "mono/selector",   "mono/swell",
                                          "mono/sync",       "mono/sync_labels",
                                          "mono/sync_led",   "mono/time",
                                          "mono/tone",       "stereo/link",
                                          "stereo/link_led", "stereo/meter",
                                          "stereo/play1",    "stereo/play2",
                                          "stereo/play3",    "stereo/play4",
                                          "stereo/rec1",     "stereo/rec2",
                                          "stereo/rec3",     "stereo/rec4",
                                          "stereo/selector", "stereo/stereo_mode",
                                          "stereo/swell",    "stereo/time_offset",
                                          "wheels"};

// Taken from the table, so it follows when a folder is added.
inline constexpr size_t numArchives = std::size(folders);
// The last value, wheels, is 50, and 50 + 1 must equal the 51 folders. This compares lengths only;
// matching order has to be kept by hand.
static_assert(numArchives == (size_t)Archive::wheels + 1);
} // namespace assets

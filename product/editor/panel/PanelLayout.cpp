/*
 * Builds the table of widget places once and hands out the same array on every call. The entries
 * are added panel by panel, mono, stereo, then master, and their order is the stacking order, so
 * moving a line can change what lies on top. Small helpers turn a top-left corner into bounds of
 * the standard knob or switch size, and one shared routine adds the record and play switches of
 * both tape sections.
 */
#include "product/editor/panel/PanelLayout.h"

namespace panellayout
{
namespace
{
using assets::Archive;
using S = Section;
using K = WidgetKind;

// The rows of heads are 33 apart, the same as the switch size, so neighbours touch without
// overlapping. The link column at x 809 fits between the two: 773 + 33 = 806 and 809 + 33 = 842,
// leaving 3 on each side.
constexpr int recordX = 773, playX = 845, headY[] = {18, 51, 84, 117}, switchSize = 33;
constexpr int knobSize = 70;
// These values go into WidgetPlace::switchKind; entries that are not switches leave it 0.
constexpr int onWhenUp = 2, onWhenDown = 3;

juce::Rectangle<int> knobAt(int x, int y)
{
    return {x, y, knobSize, knobSize};
}

juce::Rectangle<int> switchAt(int x, int y)
{
    return {x, y, switchSize, switchSize};
}

// Builds each name from prefix, head number and suffix: i = 1 with "bottom" gives "rec2bottom" at
// (773, 51). The names must match the parameters, and the archives must be passed in head order,
// since the index picks both.
void addHeadSwitches(juce::Array<WidgetPlace>& places, Section section, const char* suffix,
                     const Archive (&records)[4], const Archive (&plays)[4])
{
    for (int i = 0; i < 4; ++i)
        places.add({section, K::switchButton, "rec" + juce::String(i + 1) + suffix,
                    switchAt(recordX, headY[i]), records[i], onWhenDown});

    for (int i = 0; i < 4; ++i)
        places.add({section, K::switchButton, "play" + juce::String(i + 1) + suffix,
                    switchAt(playX, headY[i]), plays[i], onWhenDown});
}

juce::Array<WidgetPlace> makeWidgetPlaces()
{
    juce::Array<WidgetPlace> places;

    places.add({S::mono, K::knob, "in_level", knobAt(207, 48), Archive::monoInLevel});
    places.add({S::mono, K::knob, "swell_top", knobAt(279, 48), Archive::monoSwell});
    // The values after the archive are positional: switch kind, label offset, centre snap. The 0
    // is needed to reach the label offset. This knob's centre is at y 48 + 35 = 83, so the offset
    // of -45 leads to y 38, 10 above its top edge.
    places.add({S::mono, K::knob, "time_unsynced", knobAt(351, 48), Archive::monoTime, 0,
                valueLabelOffset});
    places.add({S::mono, K::knob, "mix", knobAt(539, 48), Archive::monoMix});
    places.add({S::mono, K::knob, "tone", knobAt(611, 48), Archive::monoTone, 0, 0, true});
    places.add({S::mono, K::knob, "selector_top", knobAt(683, 48), Archive::monoSelector});
    addHeadSwitches(places, S::mono, "top",
                    {Archive::monoRec1, Archive::monoRec2, Archive::monoRec3, Archive::monoRec4},
                    {Archive::monoPlay1, Archive::monoPlay2, Archive::monoPlay3,
                     Archive::monoPlay4});
    places.add({S::mono, K::switchButton, "link_top", switchAt(809, 66), Archive::monoLink,
                onWhenUp});
    // The LED shares its name with the switch, so a name alone does not identify an entry; the
    // kind is needed too. It ends at 33 + 33 = 66, right where the switch begins.
    places.add({S::mono, K::led, "link_top", switchAt(809, 33), Archive::monoLinkLed});
    places.add({S::mono, K::switchButton, "time_sync", switchAt(370, 134), Archive::monoSync,
                onWhenUp});
    // This LED sits to the left of its switch instead of above it: 337 + 33 = 370.
    places.add({S::mono, K::led, "time_sync", switchAt(337, 134), Archive::monoSyncLed});
    // The only place with a size of its own. Its centre, 458 + 22 = 480, matches that of the
    // meter, 445 + 35, so moving one means moving the other.
    places.add({S::mono, K::labelSprite, "time_synced", {458, 142, 44, 17},
                Archive::monoSyncLabels});
    places.add({S::mono, K::meter, "meter", knobAt(445, 48), Archive::monoMeter});

    places.add({S::stereo, K::knob, "swell_bottom", knobAt(243, 49), Archive::stereoSwell});
    places.add(
        {S::stereo, K::knob, "2nd_time_mult", knobAt(315, 49), Archive::stereoTimeOffset});
    places.add({S::stereo, K::knob, "stereo_mode", knobAt(575, 49), Archive::stereoStereoMode});
    places.add({S::stereo, K::knob, "selector_bottom", knobAt(647, 49), Archive::stereoSelector});
    addHeadSwitches(places, S::stereo, "bottom",
                    {Archive::stereoRec1, Archive::stereoRec2, Archive::stereoRec3,
                     Archive::stereoRec4},
                    {Archive::stereoPlay1, Archive::stereoPlay2, Archive::stereoPlay3,
                     Archive::stereoPlay4});
    places.add({S::stereo, K::switchButton, "link_bottom", switchAt(809, 68),
                Archive::stereoLink, onWhenUp});
    places.add({S::stereo, K::led, "link_bottom", switchAt(809, 35), Archive::stereoLinkLed});
    // The mono panel has a "meter" as well, so the section is what tells the two apart.
    places.add({S::stereo, K::meter, "meter", knobAt(445, 49), Archive::stereoMeter});

    places.add({S::master, K::knob, "wow", knobAt(100, 25), Archive::masterWow});
    places.add({S::master, K::knob, "noise", knobAt(171, 25), Archive::masterNoise});
    // Snaps to the centre without a value label, hence the two zeros before the flag.
    places.add({S::master, K::knob, "out_level", knobAt(790, 25), Archive::masterMaster, 0, 0,
                true});
    places.add({S::master, K::knob, "eq1_freq", knobAt(243, 25), Archive::masterFreq1, 0,
                valueLabelOffset});
    // Both equaliser gains have a label and the centre snap; their frequency and Q knobs have the
    // label alone.
    places.add({S::master, K::knob, "eq1_gain", knobAt(315, 25), Archive::masterGain1, 0,
                valueLabelOffset, true});
    places.add({S::master, K::knob, "eq1_q", knobAt(387, 25), Archive::masterQ1, 0,
                valueLabelOffset});
    places.add({S::master, K::knob, "eq2_freq", knobAt(504, 25), Archive::masterFreq2, 0,
                valueLabelOffset});
    places.add({S::master, K::knob, "eq2_gain", knobAt(576, 25), Archive::masterGain2, 0,
                valueLabelOffset, true});
    places.add({S::master, K::knob, "eq2_q", knobAt(648, 25), Archive::masterQ2, 0,
                valueLabelOffset});
    places.add({S::master, K::switchButton, "stereo_show", switchAt(737, 46),
                Archive::masterStereo, onWhenUp});
    places.add({S::master, K::switchButton, "eq_power", switchAt(463, 46), Archive::masterEq,
                onWhenUp});
    places.add({S::master, K::led, "eq_power", switchAt(463, 13), Archive::masterEqLed});
    places.add({S::master, K::led, "stereo_show", switchAt(737, 13), Archive::masterStereoLed});

    return places;
}
} // namespace

const juce::Array<WidgetPlace>& getWidgetPlaces()
{
    // Built on the first call and never changed, so callers may keep the reference until the
    // program ends.
    static const auto places = makeWidgetPlaces();
    return places;
}
} // namespace panellayout

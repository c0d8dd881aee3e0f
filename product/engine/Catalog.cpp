/*
 * Fills in the parameter table of one echo effect in the constructor and registers the finished
 * effect with the base catalog. Each row ties a host index, a text id, a display name and an
 * engine index together, and passes through a small builder that picks the framework class for the
 * kind of value. The order of the rows becomes the order of the parameters in the effect. Setup
 * clones this effect by its id and sends the parameters to the engine in that same order, while
 * Core finds those for host automation by the ids spelled here.
 */
#include "product/engine/Catalog.h"

#include "framework/core/parameters/BoolParameter.h"
#include "framework/core/parameters/EngineBoolParameter.h"
#include "framework/core/parameters/EngineContinuousParameter.h"
#include "framework/core/parameters/EngineDiscreteParameter.h"
#include "framework/core/parameters/EngineListParameter.h"
#include "product/engine/ZelsSetup.h"
#include "dsp/models/echo/MultiHeadDelay.h"

namespace
{
constexpr const char* effectName = "MIRVANE";
constexpr int hostIndexBase = 0;
constexpr int echoEngineType = 412; // MultiHeadDelay in the effect registry
constexpr juce::juce_wchar middleDot = 0xb7;

// These strings are constructed during static initialisation, so no Catalog may be created from a
// static initialiser in another source file.
const juce::String noGroup;
const juce::String offText{"Off"};
const juce::String onText{"On"};

// Used by both the mono and the stereo selector. Each value equals its position, so the default
// index 0 in the table means "ECHO" with value 0.0.
kp::ListParameter::Choices selectorChoices()
{
    kp::ListParameter::Choices choices;
    choices.add("ECHO", 0.0f);
    choices.add("REP", 1.0f);
    choices.add("SWELL", 2.0f);
    return choices;
}

kp::ListParameter::Choices stereoModeChoices()
{
    kp::ListParameter::Choices choices;
    choices.add("MONO", 0.0f);
    choices.add("CROSS", 1.0f);
    choices.add("VERB", 2.0f);
    return choices;
}

/** Note lengths of the synced time; " ·" (U+00B7) marks a dotted note, "T" a triplet. */
juce::StringArray timeDivisionLabels()
{
    // A juce::String made from a char pointer expects plain ASCII, so the dot is appended as a
    // code point instead of being typed into the literal.
    const auto dotted = juce::String(" ") + juce::String::charToString(middleDot);
    // A label is chosen by its position, 0 for "1/16" up to 10 for the dotted "1/2", so inserting
    // one shifts the meaning of those after it. The order is not strictly by length: the dotted
    // 1/16 lasts 0.375 of a quarter note but stands before the 1/8 triplet with 0.333.
    return {"1/16", "1/16" + dotted, "1/8 T", "1/8", "1/8" + dotted, "1/4 T",
            "1/4",  "1/4" + dotted,  "1/2 T", "1/2", "1/2" + dotted};
}

/** Adds the parameters of the catalog's table, in its order. */
class EchoParameterBuilder
{
public:
    explicit EchoParameterBuilder(kp::PluginCatalog::CatalogEffect& target) : effect(target) {}

    // The row gives only the default and the unit; no range is passed here.
    void continuous(int hostIndex, const juce::String& id, const juce::String& name,
                    int engineIndex, float defaultValue, const juce::String& unit = {})
    {
        add(kp::EngineContinuousParameter::create(hostIndex, id, name, engineIndex, unit, noGroup,
                                                  defaultValue));
    }

    void engineSwitch(int hostIndex, const juce::String& id, const juce::String& name,
                      int engineIndex, bool defaultValue, const juce::String& off = offText,
                      const juce::String& on = onText)
    {
        add(kp::EngineBoolParameter::create(hostIndex, id, name, engineIndex, defaultValue, off, on,
                                            noGroup));
    }

    // defaultIndex counts into labels from 0.
    void discrete(int hostIndex, const juce::String& id, const juce::String& name, int engineIndex,
                  int defaultIndex, const juce::StringArray& labels)
    {
        add(kp::EngineDiscreteParameter::create(hostIndex, id, name, engineIndex, defaultIndex,
                                                labels, noGroup));
    }

    // Unlike discrete, each choice brings its own float value along with its label.
    void list(int hostIndex, const juce::String& id, const juce::String& name, int engineIndex,
              int defaultIndex, const kp::ListParameter::Choices& choices)
    {
        add(kp::EngineListParameter::create(hostIndex, id, name, engineIndex, defaultIndex, choices,
                                            noGroup));
    }

    /** A switch that lives only in the state: no host index, no engine index. */
    void plainSwitch(const juce::String& id, const juce::String& name, const juce::String& on)
    {
        // The -1 stands in for the host index. Both ids made this way are also skipped by name in
        // Setup::syncParameterToEngine, so a further switch of this kind needs a look there too.
        add(kp::BoolParameter::create(-1, id, name, false, offText, on, noGroup));
    }

    // The common end of all rows. The constructor also calls it directly for a parameter that must
    // be changed before it is added.
    void add(kp::Parameter* parameter) { effect.addParameter(parameter, noGroup); }

private:
    // Held by reference, so the effect has to outlive the builder.
    kp::PluginCatalog::CatalogEffect& effect;
};

/** The four play and then the four record head switches of one tape section; the fourth
    head of each kind starts on. */
void addHeadSwitches(EchoParameterBuilder& builder, int firstHostIndex, int firstEngineIndex,
                     const juce::String& sectionId, const juce::String& sectionName)
{
    constexpr int numHeads = HeadSection::numHeads;
    const char* const idStems[] = {"play", "rec"};
    const char* const nameStems[] = {"Play ", "Rec "};

    for (int kind = 0; kind < 2; ++kind)
    {
        for (int head = 0; head < numHeads; ++head)
        {
            // Play heads get offsets 0 to 3 and record heads 4 to 7, for the host and the engine
            // index alike, so the eight engine indices of a section must be consecutive and in
            // this order. With first host index 21, kind 1 and head 2 give offset 6: host index
            // 27, id "rec3bottom", name "Rec 3 Stereo".
            const auto offset = kind * numHeads + head;
            const auto number = juce::String(head + 1);
            // The id is joined without separators and has to match the spelling in
            // Core::automatedParameterIds.
            builder.engineSwitch(firstHostIndex + offset, idStems[kind] + number + sectionId,
                                 nameStems[kind] + number + " " + sectionName,
                                 firstEngineIndex + offset, head == numHeads - 1);
        }
    }
}
} // namespace

Catalog::Catalog() : kp::PluginCatalog(juce::StringArray())
{
    using Param = MultiHeadDelay::Param;

    // The id given here is the one Setup passes to createEffect; the two must stay the same.
    auto* effect = new kp::PluginCatalog::CatalogEffect(effectId, effectName, hostIndexBase,
                                                        echoEngineType, {});

    const auto selector = selectorChoices();
    const auto stereoMode = stereoModeChoices();
    const auto timeDivisions = timeDivisionLabels();

    EchoParameterBuilder builder(*effect);

    // Made outside the builder because it has to be marked non-preset, which keeps a preset load
    // from changing it. Its engine index comes from ZelsSetup, not from the delay's own
    // parameters.
    auto* power = kp::EngineBoolParameter::create(0, "power", "Power", ZelsSetup::powerEngineIndex,
                                                  true, offText, onText, noGroup);
    power->setNonPreset(true);
    builder.add(power);

    builder.continuous(1, "in_level", "In Level", Param::inLevel, 0.0f, "dB");
    builder.continuous(2, "mix", "Mix", Param::mix, 5.0f);
    builder.continuous(3, "out_level", "Out Level", Param::outLevel, 0.0f, "dB");
    builder.continuous(4, "time_unsynced", "Time", Param::time, 0.301f, "s");
    builder.discrete(5, "time_synced", "Time division", Param::syncSpeed, 0, timeDivisions);
    builder.engineSwitch(6, "time_sync", "Time sync to BPM", Param::syncOnOff, false, "Not synced",
                         "Synced");
    // Host index 7 has no row, so indices 0 to 40 carry 40 parameters.
    builder.continuous(8, "swell_top", "Swell Mono", Param::feedbackTop, 5.0f);
    builder.list(9, "selector_top", "Selector Mono", Param::selectorTop, 0, selector);
    // Takes host indices 10 to 17; the next row continues at 18.
    addHeadSwitches(builder, 10, Param::play1Top, "top", "Mono");
    builder.continuous(18, "2nd_time_mult", "2nd Time Multiplier", Param::secondTimeMult, 1.0f,
                       "x");
    builder.continuous(19, "swell_bottom", "Swell Stereo", Param::feedbackBot, 5.0f);
    builder.list(20, "selector_bottom", "Selector Stereo", Param::selectorBot, 0, selector);
    // Takes host indices 21 to 28; the next row continues at 29.
    addHeadSwitches(builder, 21, Param::play1Bot, "bottom", "Stereo");
    builder.continuous(29, "tone", "Tone", Param::tone, 0.0f);
    builder.list(30, "stereo_mode", "Stereo Mode", Param::stereoMode, 0, stereoMode);
    builder.continuous(31, "wow", "Wow", Param::wow, 4.0f);
    builder.engineSwitch(32, "eq_power", "EQ Enabled", Param::eqOn, false);
    builder.continuous(33, "eq1_gain", "EQ1 Gain", Param::eq1Gain, 0.0f, "dB");
    builder.continuous(34, "eq1_freq", "EQ1 Freq", Param::eq1Freq, 440.0f, "Hz");
    builder.continuous(35, "eq1_q", "EQ1 Q", Param::eq1Q, 1.0f, "Qxl");
    builder.continuous(36, "eq2_gain", "EQ2 Gain", Param::eq2Gain, 0.0f, "dB");
    builder.continuous(37, "eq2_freq", "EQ2 Freq", Param::eq2Freq, 440.0f, "Hz");
    builder.continuous(38, "eq2_q", "EQ2 Q", Param::eq2Q, 1.0f, "Qxh");
    builder.engineSwitch(39, "stereo_show", "Stereo Panel", Param::stereoHideShow, false, "Hide",
                         "Show");
    builder.plainSwitch("link_top", "Link Mono", "Linked");
    builder.plainSwitch("link_bottom", "Link Stereo", "Linked");
    // Comes after the link switches although its host index follows that of "stereo_show":
    // position in the effect and host index are independent.
    builder.continuous(40, "noise", "Noise", Param::noise, 3.0f);

    // Registered last, so the catalog receives the effect with its table complete.
    addEffect(effect);
}

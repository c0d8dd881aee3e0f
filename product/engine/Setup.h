#pragma once

#include "framework/core/setup/PluginCatalog.h"
#include "product/engine/ZelsSetup.h"

/** The product's setup: the echo effect of the catalog on its model, and the element "setup"
    that is the content of every preset, state file, A/B slot and undo snapshot:
    "version" 1, "setup_bpm", the notes in "scribbles" and the parameters in "effect".

    The two link switches only drive the editor and never reach the engine. Message thread,
    except the engine side (see ZelsSetup). */
class Setup : public ZelsSetup
{
public:
    /** The version written, and the newest one read. */
    static constexpr int currentVersion = 1;
    /** The load mode of a preset, which leaves the non-preset parameters alone. */
    static constexpr int presetLoadMode = 1;

    /** Clones the echo from catalog and sends every parameter to the fresh model. */
    explicit Setup(const kp::PluginCatalog& catalog);

    /** The effect's parameter with the address's id, or null; the effect index is not
        looked at. */
    kp::Parameter* findParameter(const kp::ParameterAddress& address) override;
    /** Sends the parameter to the engine, except the link switches. */
    void syncParameterToEngine(const kp::ParameterAddress& address) override;
    /** syncParameterToEngine for every parameter, in the effect's order. */
    void syncAllParametersToEngine();

    /** The element "setup"; the caller owns it. */
    juce::XmlElement* createXml() override;

    /** Reads an element written by createXml in place; mode is the framework's load mode
        (presetLoadMode skips the non-preset parameters). The element is checked completely
        first (tag, version, the "effect" child, its id, every parameter): a refused element
        changes nothing and its message is returned. */
    juce::Result loadFromXml(const juce::XmlElement& xml, int mode) override;

    /** The level of the top (mono) or bottom (stereo) section in dB. */
    float getMeterLevel(bool topSection);

private:
    juce::Result checkXml(const juce::XmlElement& xml, int effectFlags) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Setup)
};

/*
 * Keeps one cloned echo effect in step with its XML form and with the engine. Loading first tries
 * the whole element on a copy of the effect, then changes the live setup, and last sends the
 * parameters to the engine. Both the constructor and a load end in syncAllParametersToEngine,
 * which goes through the per-parameter method so that the two link switches are filtered out in
 * one place.
 */
#include "product/engine/Setup.h"

#include "product/engine/Catalog.h"

#include <cmath>

namespace
{
const juce::String setupTag{"setup"};
const juce::String effectTag{"effect"};
const juce::Identifier versionAttribute{"version"};
const juce::Identifier setupBpmAttribute{"setup_bpm"};
const juce::Identifier idAttribute{"id"};

const juce::String linkTopId{"link_top"};
const juce::String linkBottomId{"link_bottom"};

constexpr float defaultSetupBpm = 120.0f;
constexpr int topMeterIndex = 0;
constexpr int bottomMeterIndex = 1;

// Searches direct children only and returns the first match. checkXml and loadFromXml both use it,
// so the child that was checked is the one that gets loaded.
const juce::XmlElement* findChildIgnoringCase(const juce::XmlElement& xml, const juce::String& tag)
{
    for (const auto* child : xml.getChildIterator())
        if (child->getTagName().equalsIgnoreCase(tag))
            return child;

    return nullptr;
}

/** The stored tempo; an absent, non-finite or non-positive one reads as 120. */
float readSetupBpm(const juce::XmlElement& xml)
{
    // The cast comes before the test, so a value that is positive only as a double is caught as
    // well: 1e-60 becomes 0 as a float and reads as 120.
    const auto bpm = (float)xml.getDoubleAttribute(setupBpmAttribute, defaultSetupBpm);
    return std::isfinite(bpm) && bpm > 0.0f ? bpm : defaultSetupBpm;
}

// Any mode other than presetLoadMode gives 0, so the non-preset parameters are loaded too.
int effectLoadFlags(int mode)
{
    return mode == Setup::presetLoadMode ? kp::Effect::presetLoadFlag : 0;
}
} // namespace

Setup::Setup(const kp::PluginCatalog& catalog)
    : ZelsSetup(std::unique_ptr<kp::Effect>(catalog.createEffect(Catalog::effectId)))
{
    // During construction this virtual call chain ends in Setup's own override, so the link
    // switches are already skipped here.
    syncAllParametersToEngine();
}

kp::Parameter* Setup::findParameter(const kp::ParameterAddress& address)
{
    return getEffect().findParameter(address.parameterId);
}

void Setup::syncParameterToEngine(const kp::ParameterAddress& address)
{
    if (address.parameterId == linkTopId || address.parameterId == linkBottomId)
        return;

    ZelsSetup::syncParameterToEngine(address);
}

void Setup::syncAllParametersToEngine()
{
    auto& effect = getEffect();

    for (int i = 0; i < effect.getNumParameters(); ++i)
        syncParameterToEngine(kp::ParameterAddress(effect.getParameter(i)->getId()));
}

juce::XmlElement* Setup::createXml()
{
    auto* xml = ZelsSetup::createXml();
    xml->setAttribute(versionAttribute, currentVersion);
    xml->setAttribute(setupBpmAttribute, (double)getSetupBpm());
    // The parent element takes ownership of the effect's element.
    xml->addChildElement(getEffect().createXml());
    return xml;
}

juce::Result Setup::checkXml(const juce::XmlElement& xml, int effectFlags) const
{
    if (!xml.getTagName().equalsIgnoreCase(setupTag))
        return juce::Result::fail("Wrong tag: \"" + setupTag + "\" expected, got \"" +
                                  xml.getTagName() + "\" instead");

    // A missing attribute reads as 0 and is refused below as too old; with currentVersion 1, only
    // version 1 passes.
    const auto version = xml.getIntAttribute(versionAttribute, 0);

    if (version <= 0)
        return juce::Result::fail(
            "The preset has been created with a version too old to be loaded");

    if (version > currentVersion)
        return juce::Result::fail(
            "The preset has been created with a newer version and cannot be loaded");

    const auto* effectXml = findChildIgnoringCase(xml, effectTag);

    if (effectXml == nullptr)
        return juce::Result::fail("The preset seems to be malformed");

    const auto& effect = getEffect();

    if (effectXml->getStringAttribute(idAttribute) != effect.getId())
        return juce::Result::fail("This is not a preset for " + effect.getName());

    // A parameter that fails part-way would leave the values before it loaded: try a copy.
    const std::unique_ptr<kp::Effect> trial(effect.clone());
    return trial->loadFromXml(*effectXml, effectFlags);
}

juce::Result Setup::loadFromXml(const juce::XmlElement& xml, int mode)
{
    // The trial and the real load share these flags, so both treat the non-preset parameters
    // alike.
    const auto effectFlags = effectLoadFlags(mode);
    const auto checked = checkXml(xml, effectFlags);

    if (checked.failed())
        return checked;

    // From here on the live setup changes, which is why the check has to come first.
    ZelsSetup::loadFromXml(xml, mode);
    setSetupBpm(readSetupBpm(xml));

    // The result of the search needs no null test: checkXml has refused an element without this
    // child.
    const auto loaded =
        getEffect().loadFromXml(*findChildIgnoringCase(xml, effectTag), effectFlags);

    if (loaded.failed())
        return loaded;

    // The engine is updated last, once all parameters hold their loaded values.
    syncAllParametersToEngine();
    return juce::Result::ok();
}

float Setup::getMeterLevel(bool topSection)
{
    return getFacade().getMeter(topSection ? topMeterIndex : bottomMeterIndex);
}

/*
 * Joins the note storage of a setup with an engine that hands audio, tempo and parameter calls on
 * to the facade. Notes live in a map keyed by id, and a separate id list records their order of
 * addition. storeScribble, removeScribble and clearScribbles change both together, so each id in
 * one is also in the other. The id counter stays above every stored id, whether the note was added
 * here or loaded from XML.
 */
#include "product/engine/ZelsSetup.h"

#include "dsp/core/EffectRegistry.h"

#include <cmath>
#include <limits>

namespace
{
const juce::String setupTag{"setup"};
const juce::String scribblesTag{"scribbles"};
const juce::String scribbleTag{"scribble"};
const juce::Identifier idAttribute{"id"};
const juce::Identifier textAttribute{"text"};
const juce::Identifier xAttribute{"x"};
const juce::Identifier yAttribute{"y"};
const juce::Identifier heightAttribute{"height"};

constexpr int initialNumInputs = 2;
constexpr int initialNumOutputs = 2;
constexpr float initialSampleRateHz = 44100.0f;
constexpr float initialBpm = 120.0f;

// Ids start at 1; the largest int is never stored so that the next id always fits.
constexpr int lowestScribbleId = 1;
constexpr int highestScribbleId = std::numeric_limits<int>::max() - 1;

// Searches direct children only. Case is ignored for the container's tag, while loadFromXml
// compares the tags of the single notes exactly.
const juce::XmlElement* findChildIgnoringCase(const juce::XmlElement& xml, const juce::String& tag)
{
    for (const auto* child : xml.getChildIterator())
        if (child->getTagName().equalsIgnoreCase(tag))
            return child;

    return nullptr;
}
} // namespace

ZelsSetup::ZelsSetup(std::unique_ptr<kp::Effect> effect_) : effect(std::move(effect_))
{
    jassert(effect != nullptr);

    auto* model = EffectRegistry::create(effect->getEngineType());
    jassert(model != nullptr);
    facade = std::make_unique<TPublicEffect>(model);

    // prepare and setBpm forward to the facade, so they can run only once it exists. Both are
    // virtual, but inside the constructor they reach this class's versions.
    prepare(initialNumInputs, initialNumOutputs, initialSampleRateHz);
    setBpm(initialBpm);
    facade->reset();
}

ZelsSetup::~ZelsSetup() = default;

juce::XmlElement* ZelsSetup::createXml()
{
    auto* xml = new juce::XmlElement(setupTag);
    auto* scribblesXml = xml->createNewChildElement(scribblesTag);

    for (const auto& [id, scribble] : scribbles)
    {
        auto* scribbleXml = scribblesXml->createNewChildElement(scribbleTag);
        scribbleXml->setAttribute(idAttribute, id);
        scribbleXml->setAttribute(textAttribute, scribble.text);
        scribbleXml->setAttribute(xAttribute, scribble.position.x);
        scribbleXml->setAttribute(yAttribute, scribble.position.y);
        scribbleXml->setAttribute(heightAttribute, (double)scribble.height);
    }

    return xml;
}

juce::Result ZelsSetup::loadFromXml(const juce::XmlElement& xml, int)
{
    // Clearing first means that an element without notes leaves the setup with none. The id
    // counter is not reset.
    clearScribbles();

    const auto* scribblesXml = findChildIgnoringCase(xml, scribblesTag);

    if (scribblesXml == nullptr)
        return juce::Result::ok();

    for (const auto* child : scribblesXml->getChildIterator())
    {
        if (child->getTagName() != scribbleTag || !child->hasAttribute(idAttribute.toString()))
            continue;

        Scribble scribble;
        scribble.id = child->getIntAttribute(idAttribute);

        // An id without a leading number reads as 0 and is skipped here. The upper bound keeps
        // scribble.id + 1 below within int.
        if (scribble.id < lowestScribbleId || scribble.id > highestScribbleId)
            continue;

        const auto height = child->getDoubleAttribute(heightAttribute);
        scribble.text = child->getStringAttribute(textAttribute);
        scribble.position = {child->getIntAttribute(xAttribute),
                             child->getIntAttribute(yAttribute)};
        scribble.height = std::isfinite(height) ? (float)height : 0.0f;
        storeScribble(scribble);

        // The counter only moves up. With it at 3, a loaded id 5 raises it to 6; with it at 8, it
        // stays 8.
        nextScribbleId = juce::jmax(nextScribbleId, scribble.id + 1);
    }

    return juce::Result::ok();
}

kp::PluginSetup::Engine* ZelsSetup::getEngine()
{
    return this;
}

void ZelsSetup::process(float* const* outputs, const float* const* inputs, int numSamples) noexcept
{
    facade->process(outputs, inputs, numSamples);
}

void ZelsSetup::prepare(int numInputChannels, int numOutputChannels, float sampleRate)
{
    facade->prepare(numInputChannels, numOutputChannels, sampleRate);
}

void ZelsSetup::setSidechainChannels(int numChannels)
{
    facade->numSideChain = juce::jlimit(0, maxSidechainChannels, numChannels);
}

void ZelsSetup::setBpm(float bpm)
{
    facade->setBpm(bpm);
}

int ZelsSetup::getLatencySamples(int blockSize)
{
    return facade->getLatencySamples(blockSize);
}

float ZelsSetup::setParameter(const kp::ParameterAddress&, int engineIndex, float value)
{
    // Caught before the model is asked, since this index is not one of its parameters. 0.7
    // switches on and returns 1; a value that is not a number fails the comparison and switches
    // off.
    if (engineIndex == powerEngineIndex)
    {
        const auto active = value >= 0.5f;
        facade->setActive(active ? 1 : 0);
        return active ? 1.0f : 0.0f;
    }

    return facade->setParameter(engineIndex, false, value);
}

void ZelsSetup::decayForSilence(int milliseconds)
{
    facade->decayForSilence(milliseconds);
}

int ZelsSetup::addScribble(const juce::String& text, juce::Point<int> position, float height)
{
    // The last id handed out is the largest int minus 1, which leaves the counter at the largest
    // int. From then on this test refuses, so the increment below can't overflow.
    if (nextScribbleId > highestScribbleId)
        return noScribbleId;

    storeScribble({nextScribbleId, text, position, height});
    return nextScribbleId++;
}

void ZelsSetup::storeScribble(const Scribble& scribble)
{
    // Must come before the assignment, whose operator[] inserts the id. A known id is not listed
    // again and so keeps its place.
    if (scribbles.count(scribble.id) == 0)
        scribbleIds.add(scribble.id);

    scribbles[scribble.id] = scribble;
}

bool ZelsSetup::removeScribble(int id)
{
    if (scribbles.erase(id) == 0)
        return false;

    // storeScribble lists an id once only, so removing the first match is enough.
    scribbleIds.removeFirstMatchingValue(id);
    return true;
}

void ZelsSetup::clearScribbles()
{
    scribbles.clear();
    scribbleIds.clear();
}

// The pointer stays valid while other notes are added or removed, because map nodes don't move. It
// dangles once its own note is removed or the notes are cleared.
ZelsSetup::Scribble* ZelsSetup::findScribble(int id)
{
    const auto found = scribbles.find(id);
    return found != scribbles.end() ? &found->second : nullptr;
}

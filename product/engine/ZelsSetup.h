#pragma once

#include "dsp/core/TPublicEffect.h"
#include "framework/core/setup/Effect.h"
#include "framework/core/setup/PluginSetup.h"

#include <map>
#include <memory>

/** The family's setup: an effect's parameters, the DSP model that renders them (held in a
    facade), and the scribble notes on the panel. It is its own engine: every engine operation
    forwards to the facade.

    Threads: process, setBpm and getLatencySamples are called by the audio thread; everything
    else runs on the message thread. setParameter writes into the model while the audio thread
    processes it, without a lock: the model takes control values once per block. */
class ZelsSetup : public kp::PluginSetup, public kp::PluginSetup::Engine
{
public:
    /** One note on the panel. */
    struct Scribble
    {
        /** Unique within the setup. */
        int id = 0;
        juce::String text;
        /** Its place in the editor's coordinates. */
        juce::Point<int> position;
        /** Its height as the editor sets it. */
        float height = 0.0f;
    };

    /** The engine index that switches the model on (>= 0.5) or off; not a model parameter. */
    static constexpr int powerEngineIndex = 10000;
    /** The most side-chain channels the facade takes. */
    static constexpr int maxSidechainChannels = 2;
    /** Returned by addScribble when every id has been handed out. */
    static constexpr int noScribbleId = 0;

    /** Takes ownership of effect, which must not be null, and builds its engine type's model
        in a facade, prepared for 2 inputs, 2 outputs and 44100 Hz at tempo 120, and reset.
        Nothing is sent to the model yet. */
    explicit ZelsSetup(std::unique_ptr<kp::Effect> effect);
    ~ZelsSetup() override;

    /** A new element "setup" with one child "scribbles", which holds a "scribble" per note in
        ascending id order; the caller owns it. */
    juce::XmlElement* createXml() override;
    /** Replaces the notes by those in the element's first "scribbles" child; never fails. A
        note needs an "id" from 1 up to one below the largest int; a repeated id replaces the
        earlier note and keeps its place in the order. */
    juce::Result loadFromXml(const juce::XmlElement& xml, int mode) override;
    /** This setup's own engine side. */
    kp::PluginSetup::Engine* getEngine() override;

    void process(float* const* outputs, const float* const* inputs,
                 int numSamples) noexcept override;
    void prepare(int numInputChannels, int numOutputChannels, float sampleRate) override;
    /** Stores the count, limited to 0..maxSidechainChannels, in the facade. */
    void setSidechainChannels(int numChannels) override;
    void setBpm(float bpm) override;
    int getLatencySamples(int blockSize) override;
    /** powerEngineIndex switches the model on from 0.5 up and returns 1 when on, else 0;
        any other index goes to the model, which limits value to its range, and the model's
        result is returned. The address is not used. */
    float setParameter(const kp::ParameterAddress& address, int engineIndex, float value) override;
    void decayForSilence(int milliseconds) override;

    /** Stores a new note under the next note id and returns that id; noScribbleId (and no
        note) once the ids are used up. */
    int addScribble(const juce::String& text, juce::Point<int> position, float height);
    /** Deletes the note with that id; false when there is none. */
    bool removeScribble(int id);
    /** Deletes every note; the next note id stays. */
    void clearScribbles();
    /** The note with that id, or null. */
    Scribble* findScribble(int id);
    /** The note ids in order of addition (later notes are drawn on top). */
    const juce::Array<int>& getScribbleIds() const noexcept { return scribbleIds; }
    /** The id the next added note gets; it only grows. */
    int getNextScribbleId() const noexcept { return nextScribbleId; }

    kp::Effect& getEffect() noexcept { return *effect; }
    const kp::Effect& getEffect() const noexcept { return *effect; }
    TPublicEffect& getFacade() noexcept { return *facade; }

private:
    void storeScribble(const Scribble& scribble);

    std::unique_ptr<kp::Effect> effect;
    std::unique_ptr<TPublicEffect> facade;
    std::map<int, Scribble> scribbles;
    juce::Array<int> scribbleIds;
    int nextScribbleId = 1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZelsSetup)
};

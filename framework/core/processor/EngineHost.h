#pragma once

#include "framework/core/processor/AudioThreadHandOver.h"
#include "framework/core/threads/LockFreeGarbageCollection.h"
#include "framework/core/processor/PluginCore.h"
#include "framework/core/setup/PluginSetup.h"

#include <atomic>
#include <memory>

namespace kp
{
/** Runs the current setup and the setups that still spill over after being replaced, and
    sums their outputs.

    Threads: processBlock() runs on the audio thread inside the processor's callback lock.
    installPendingSetup() runs there too (through the hand-over), or on the message thread
    holding the same lock (the hand-over's fallback), or in the core's constructor. Replaced
    setups are never freed here: they travel through a lock-free queue to the message thread.
    When that queue is full, a spilling setup stays in its slot and an installation waits, so
    nothing is lost. getSetup() may be read on any thread. */
class PluginCore::EngineHost
{
public:
    static constexpr int maxChannels = 16;
    static constexpr int maxBlockSamples = 16384;
    static constexpr float maxSpilloverSeconds = 10.0f;
    static constexpr int garbageCapacity = 64;

    /** One place a setup runs in, with its own output buffer. */
    class Slot
    {
    public:
        explicit Slot(const juce::String& name);
        ~Slot();

        const juce::String& getName() const noexcept { return name; }
        /** Any thread. */
        bool isActive() const noexcept { return active.load(); }
        /** Any thread; the setup may change at the next block. */
        PluginSetup* getSetup() const noexcept { return publishedSetup.load(); }
        float getSpilledSeconds() const noexcept { return spilledSeconds; }
        int getSequenceNumber() const noexcept { return sequenceNumber; }

        /** Audio thread: runs the setup's engine into the output buffer. */
        void process() noexcept;

    private:
        friend class EngineHost;

        /** Puts a setup in (null empties the slot) and gives back the one it held. */
        std::unique_ptr<PluginSetup> exchangeSetup(std::unique_ptr<PluginSetup> newSetup) noexcept;

        juce::String name;
        std::atomic<bool> active{false};
        std::unique_ptr<PluginSetup> setup;
        std::atomic<PluginSetup*> publishedSetup{nullptr};
        int sequenceNumber = 0;
        float spilledSeconds = 0.0f;
        bool isSpillover = false;
        bool runsThisBlock = false;
        const float* const* inputs = nullptr;
        int blockSize = 0;
        float sampleRate = 44100.0f;
        juce::AudioBuffer<float> output;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Slot)
    };

    explicit EngineHost(int spilloverSlotCount);
    ~EngineHost();

    /** Audio thread, once per block. The outputs may be the same channels as the inputs; the
        inputs are copied first. sampleRate in Hz. */
    void processBlock(const float* const* inputs, float* const* outputs, int numSamples,
                      const juce::AudioProcessor::BusesLayout& layout, float sampleRate) noexcept;

    /** Message thread: the setup to install at the next hand-over, with the state-load mode
        passed to the core's hooks. A pending setup not yet installed is deleted. */
    void setPendingSetup(std::unique_ptr<PluginSetup> setup, int mode);
    /** Message thread, after a hand-over: true when the installation had to wait. */
    bool hasPendingSetup() const noexcept { return pendingSetup != nullptr; }

    /** Makes the pending setup current; the replaced one spills over. Hooks null calls no
        hooks. Does nothing when there is no pending setup, or, keeping it pending, when the
        replaced setup would have to be retired and the retirement queue is full. */
    void installPendingSetup(PluginCore* hooks) noexcept;

    /** Message thread: deletes the retired setups waiting in the queue. */
    void collectGarbage() { garbage.collect(); }

    AudioThreadHandOver& getHandOver() noexcept { return handOver; }

    /** The current setup; any thread. */
    PluginSetup* getSetup() const noexcept { return currentSlot.getSetup(); }
    const Slot& getCurrentSlot() const noexcept { return currentSlot; }
    int getNumSpilloverSlots() const noexcept { return spilloverSlots.size(); }
    const Slot& getSpilloverSlot(int index) const noexcept { return *spilloverSlots[index]; }
    /** Samples left until the spill-over slots are checked next. */
    int getSamplesUntilSpilloverCheck() const noexcept { return samplesUntilSpilloverCheck; }

private:
    struct BlockContext
    {
        const juce::AudioProcessor::BusesLayout& layout;
        float sampleRate;
        int numSamples;
        int totalOuts;
    };

    void prepareSlot(const BlockContext& context, Slot& slot) noexcept;
    void checkSpilloverSlots(float sampleRate) noexcept;
    bool retire(Slot& slot) noexcept;
    Slot* chooseSpilloverSlot() const noexcept;
    static int nextSequenceNumber() noexcept;
    static void ensureSize(juce::AudioBuffer<float>& buffer, int numChannels, int numSamples);

    juce::OwnedArray<Slot> spilloverSlots;
    int samplesUntilSpilloverCheck = 0;
    LockFreeGarbageCollection<PluginSetup, garbageCapacity> garbage;
    Slot currentSlot{"currentSlot"};
    juce::AudioBuffer<float> inputCopy{maxChannels, maxBlockSamples};
    juce::AudioBuffer<float> silence{maxChannels, maxBlockSamples};
    std::unique_ptr<PluginSetup> pendingSetup;
    int pendingMode = 1;
    AudioThreadHandOver handOver;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EngineHost)
};
} // namespace kp

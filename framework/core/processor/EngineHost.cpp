/*
 * Runs one current setup plus a fixed set of slots for replaced setups that are still ringing out,
 * and mixes them into the host's outputs. Each block copies the inputs, prepares the slots, runs
 * the prepared ones and sums their buffers. A new setup waits as pending until
 * installPendingSetup() moves it into the current slot, passes the replaced one to a spill-over
 * slot and queues whatever that displaces for deletion. Between calls a slot is active exactly
 * while it holds a setup, and prepareSlot() must run before process() in every block.
 */
#include "framework/core/processor/EngineHost.h"

namespace kp
{
namespace
{
// Shared by the engine hosts of every core; taken each time a slot's setup changes.
std::atomic<int> sequenceCounter{1};
} // namespace

//==============================================================================
PluginCore::EngineHost::Slot::Slot(const juce::String& slotName)
    : name(slotName), output(maxChannels, maxBlockSamples)
{
    output.clear();
}

PluginCore::EngineHost::Slot::~Slot() = default;

std::unique_ptr<PluginSetup>
PluginCore::EngineHost::Slot::exchangeSetup(std::unique_ptr<PluginSetup> newSetup) noexcept
{
    // publishedSetup mirrors the owning pointer so that other threads need not touch the
    // unique_ptr. After the swap newSetup holds the old setup; a caller that drops the result
    // frees it on the spot.
    publishedSetup.store(newSetup.get());
    std::swap(setup, newSetup);
    return newSetup;
}

void PluginCore::EngineHost::Slot::process() noexcept
{
    if (!isActive() || !runsThisBlock)
        return;

    // Only blocks that are really run count: 512 samples at 48000 Hz add about 0.0107 s.
    if (isSpillover)
        spilledSeconds += (float)blockSize / sampleRate;

    auto* engine = setup->getEngine();

    if (setup->takeSidechainUpdateRequest())
    {
        // The second input bus feeds the sidechain. Without one the count is 0; a stereo bus with
        // a maximum of 1 gives 1.
        const auto& inputBuses = setup->getBusesLayout().inputBuses;
        const auto sideChannels = inputBuses.size() >= 2 ? inputBuses.getReference(1).size() : 0;
        engine->setSidechainChannels(
            juce::jmin(setup->getMaximumSidechainChannels(), sideChannels));
    }

    engine->process(output.getArrayOfWritePointers(), inputs, blockSize);
    setup->addProcessedSamples(blockSize);
}

//==============================================================================
PluginCore::EngineHost::EngineHost(int spilloverSlotCount)
{
    inputCopy.clear();
    silence.clear();

    for (int i = 0; i < spilloverSlotCount; ++i)
    {
        auto* slot = spilloverSlots.add(new Slot(juce::String::formatted("spilloverSlot%d", i)));
        slot->isSpillover = true;
    }
}

PluginCore::EngineHost::~EngineHost() = default;

void PluginCore::EngineHost::processBlock(const float* const* inputs, float* const* outputs,
                                          int numSamples,
                                          const juce::AudioProcessor::BusesLayout& layout,
                                          float sampleRate) noexcept
{
    int totalIns = 0;
    int totalOuts = 0;

    for (const auto& bus : layout.inputBuses)
        totalIns += bus.size();

    for (const auto& bus : layout.outputBuses)
        totalOuts += bus.size();

    // Both buffers need their final size before prepareSlot() stores their channel pointers in the
    // slots, since growing a buffer can move its channels.
    ensureSize(silence, totalIns, numSamples);
    ensureSize(inputCopy, totalIns, numSamples);

    // The outputs may be the inputs' memory, so the engines read a copy.
    if (numSamples > 0)
        for (int channel = 0; channel < totalIns; ++channel)
            inputCopy.copyFrom(channel, 0, inputs[channel], numSamples);

    const BlockContext context{layout, sampleRate, numSamples, totalOuts};

    prepareSlot(context, currentSlot);

    for (auto* slot : spilloverSlots)
        prepareSlot(context, *slot);

    currentSlot.process();

    for (auto* slot : spilloverSlots)
        slot->process();

    for (int channel = 0; channel < totalOuts; ++channel)
    {
        // The current slot overwrites the channel and the spilled ones are added on top. Without a
        // running current setup it must be zeroed first, or the old content of the host's memory
        // would stay in the sum.
        if (currentSlot.runsThisBlock)
            juce::FloatVectorOperations::copy(
                outputs[channel], currentSlot.output.getReadPointer(channel), numSamples);
        else
            juce::FloatVectorOperations::clear(outputs[channel], numSamples);

        for (auto* slot : spilloverSlots)
            if (slot->isActive() && slot->runsThisBlock)
                juce::FloatVectorOperations::add(outputs[channel],
                                                 slot->output.getReadPointer(channel), numSamples);
    }

    // Counting down after the mix keeps the last block of a setup that is retired now. At 48000 Hz
    // the count restarts at 4800, so with blocks of 512 the tenth block takes it to -320 and
    // triggers the next check.
    samplesUntilSpilloverCheck -= numSamples;

    if (samplesUntilSpilloverCheck < 0)
        checkSpilloverSlots(sampleRate);
}

void PluginCore::EngineHost::prepareSlot(const BlockContext& context, Slot& slot) noexcept
{
    slot.runsThisBlock = false;

    if (!slot.isActive())
        return;

    if (slot.isSpillover)
    {
        // A spilled setup keeps its own layout and sample rate, so a change of either by the host
        // cuts its tail short.
        const auto* setup = slot.getSetup();

        if (!(setup->getBusesLayout() == context.layout) ||
            setup->getSampleRate() != context.sampleRate)
        {
            // A setup that no longer fits is not run; when the queue is full it waits here.
            retire(slot);
            // runsThisBlock is still false, so a setup that could not be retired stays silent, and
            // its spilled time stands still, until a later block tries again.
            return;
        }
    }

    ensureSize(slot.output, context.totalOuts, context.numSamples);
    slot.blockSize = context.numSamples;
    slot.sampleRate = context.sampleRate;
    slot.inputs =
        slot.isSpillover ? silence.getArrayOfReadPointers() : inputCopy.getArrayOfReadPointers();
    slot.runsThisBlock = true;
}

void PluginCore::EngineHost::checkSpilloverSlots(float sampleRate) noexcept
{
    for (auto* slot : spilloverSlots)
    {
        if (!slot->isActive())
            continue;

        // The time limit ends setups that never report being finished. The result of retire() can
        // be ignored: on a full queue the slot stays active and is looked at again in the next
        // check.
        if (slot->spilledSeconds >= maxSpilloverSeconds ||
            slot->getSetup()->isSpilloverFinished(slot->spilledSeconds))
            retire(*slot);
    }

    samplesUntilSpilloverCheck = (int)(sampleRate / 10.0f);
}

bool PluginCore::EngineHost::retire(Slot& slot) noexcept
{
    // A full queue leaves the setup in its slot for a later check instead of losing it.
    if (garbage.getFreeSpace() == 0)
        return false;

    // Another thread that saw the slot active just before this can still get null from getSetup(),
    // so such readers must test the pointer too.
    slot.active.store(false);
    slot.sequenceNumber = nextSequenceNumber();
    auto setup = slot.exchangeSetup(nullptr);
    slot.spilledSeconds = 0.0f;
    return garbage.add(setup);
}

void PluginCore::EngineHost::setPendingSetup(std::unique_ptr<PluginSetup> setup, int mode)
{
    pendingSetup = std::move(setup);
    pendingMode = mode;
}

void PluginCore::EngineHost::installPendingSetup(PluginCore* hooks) noexcept
{
    if (pendingSetup == nullptr)
        return;

    // Decided before anything moves, so that waiting leaves every slot as it was. A setup goes to
    // the queue when there is no spill-over slot or the chosen one is still busy; the first
    // installation retires nothing.
    auto* spilloverSlot = chooseSpilloverSlot();
    const auto retiresASetup = currentSlot.getSetup() != nullptr &&
                               (spilloverSlot == nullptr || spilloverSlot->isActive());

    // The replaced setup must not be lost: wait for room in the queue.
    if (retiresASetup && garbage.getFreeSpace() == 0)
        return;

    // Called only once the installation is certain, so a waiting one does not announce itself
    // every time. The old setup is still the current one here.
    if (hooks != nullptr)
        hooks->setupWillBeInstalled(pendingMode, pendingSetup.get());

    auto newSetup = std::move(pendingSetup);
    currentSlot.active.store(newSetup != nullptr);
    currentSlot.sequenceNumber = nextSequenceNumber();
    auto previous = currentSlot.exchangeSetup(std::move(newSetup));
    currentSlot.spilledSeconds = 0.0f;

    // previous is only lent to the hook, is null on the first installation and is not yet marked
    // as spilling.
    if (hooks != nullptr)
        hooks->setupInstalled(pendingMode, previous.get());

    if (previous == nullptr)
        return;

    previous->setSpilling(true);
    previous->spilloverStarted();

    std::unique_ptr<PluginSetup> toRetire;

    if (spilloverSlot != nullptr)
    {
        spilloverSlot->active.store(true);
        spilloverSlot->sequenceNumber = nextSequenceNumber();
        // A free slot gives back null; a busy one gives back the oldest spilled setup, whose tail
        // ends here.
        toRetire = spilloverSlot->exchangeSetup(std::move(previous));
        spilloverSlot->spilledSeconds = 0.0f;
    }
    else
    {
        toRetire = std::move(previous);
    }

    // The room for this was checked above, before the hooks ran.
    if (toRetire != nullptr)
        garbage.add(toRetire);
}

// Takes the first free slot, otherwise the one filled longest ago: of busy slots numbered 12, 7
// and 9, the one with 7 is chosen. Null means that the host has no spill-over slots.
PluginCore::EngineHost::Slot* PluginCore::EngineHost::chooseSpilloverSlot() const noexcept
{
    Slot* oldest = nullptr;

    for (auto* slot : spilloverSlots)
    {
        if (!slot->isActive())
            return slot;

        if (oldest == nullptr || slot->sequenceNumber < oldest->sequenceNumber)
            oldest = slot;
    }

    return oldest;
}

int PluginCore::EngineHost::nextSequenceNumber() noexcept
{
    // Relaxed order is enough because the number only ranks slots by age and publishes no other
    // data. Gaps left by other hosts do not disturb the ranking.
    return sequenceCounter.fetch_add(1, std::memory_order_relaxed);
}

void PluginCore::EngineHost::ensureSize(juce::AudioBuffer<float>& buffer, int numChannels,
                                        int numSamples)
{
    if (buffer.getNumChannels() >= numChannels && buffer.getNumSamples() >= numSamples)
        return;

    // Only blocks beyond the preallocated size get here; this allocates on the audio thread.
    buffer.setSize(juce::jmax(buffer.getNumChannels(), numChannels),
                   juce::jmax(buffer.getNumSamples(), numSamples));
    // clear() skips a buffer already flagged as clear, so the flag is dropped first to have the
    // memory really zeroed.
    buffer.setNotClear();
    buffer.clear();
}
} // namespace kp

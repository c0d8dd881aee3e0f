/*
 * Runs a concrete PluginCore through prepare, process, bypass and hand-over, and checks the audio,
 * tempo, latency, MIDI and listener calls that come out. The fixture owns the core and a listener
 * that logs notifications in order; its engine adds a known constant to the input, so one output
 * sample tells which engines ran. Tests that process audio call prepare() first and then
 * runBlock(), which works in place on buffers that live as long as the fixture. Derived fixtures
 * vary the tempo source or the core's settings.
 */
#include "PluginCoreTestDoubles.h"

#include "framework/core/processor/EngineHost.h"

#include <gtest/gtest.h>

namespace
{
using coretest::TestCore;
using kp::PluginCore;

/** Gives the positions it holds, tempo and transport as set. */
class FakePlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override { return position; }

    // Empty until a test fills it, which stands for a host that gives no position at all. That is
    // a different case from a position that lacks a tempo.
    juce::Optional<PositionInfo> position;
};

struct CountingListener : PluginCore::Listener
{
    void bpmChanged(PluginCore*) override { calls.add("bpm"); }
    void busesLayoutChanged(PluginCore*) override { calls.add("layout"); }
    void sampleRateChanged(PluginCore*) override { calls.add("rate"); }

    juce::StringArray calls;
};

struct LatencyListener : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override
    {
        // The same callback also carries changes of other kinds, so only those flagged as latency
        // count.
        latencyChanges += details.latencyChanged ? 1 : 0;
    }

    int latencyChanges = 0;
};

class PluginCoreTest : public ::testing::Test
{
protected:
    explicit PluginCoreTest(const PluginCore::Settings& settings = PluginCore::Settings())
        : core(settings)
    {
        core.addListener(&listener);
    }

    // Members die in reverse order, so the listener goes before the core and must be unregistered
    // while both still exist.
    ~PluginCoreTest() override { core.removeListener(&listener); }

    // The layout is set on the processor first, because prepareToPlay is given only the rate and
    // block size and the core has to find the channel counts there.
    void prepare(int numIns = 2, int numOuts = 2, double rate = 44100.0, int blockSize = 512)
    {
        core.setPlayConfigDetails(numIns, numOuts, rate, blockSize);
        core.prepareToPlay(rate, blockSize);
    }

    /** A block of constant input through processBlock; returns the first output sample. */
    float runBlock(int numSamples = 512, float input = 0.25f)
    {
        buffer.setSize(2, numSamples);

        // The previous block left its output in this buffer, so the input is written again before
        // each call. Without this the offsets would add up from block to block.
        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill(buffer.getWritePointer(channel), input, numSamples);

        core.processBlock(buffer, midi);
        return numSamples > 0 ? buffer.getSample(0, 0) : 0.0f;
    }

    // Declared first so that JUCE's message manager exists before the core is built and until
    // after it is destroyed. It also makes the test's thread the message thread.
    juce::ScopedJuceInitialiser_GUI juce;
    TestCore core;
    CountingListener listener;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

TEST_F(PluginCoreTest, IdentityAndSingleProgram)
{
    EXPECT_EQ(core.getName(), "Zel MIRVANE");
    EXPECT_EQ(core.getNumPrograms(), 1);
    EXPECT_EQ(core.getCurrentProgram(), 0);
    EXPECT_EQ(core.getProgramName(0), "");
    EXPECT_EQ(core.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE(core.acceptsMidi());
    EXPECT_FALSE(core.producesMidi());
    EXPECT_EQ(core.handleVstManufacturerSpecific(0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(core.getBus(true, 0)->getName(), "Input");
    EXPECT_EQ(core.getBus(false, 0)->getName(), "Output");
    EXPECT_EQ(core.getHostBpm(), 120.0f);
}

TEST_F(PluginCoreTest, SettingsBuildersReplaceOneFieldOfACopy)
{
    const PluginCore::Settings defaults;
    const auto product = defaults.withBeatPositionForwarding(false)
                             .withUndoPointOnGestureEnd(false)
                             .withEngineLatencyReporting(true);

    // The defaults are read after the builder calls, which shows that the builders changed copies
    // and not the object they were called on.
    EXPECT_TRUE(defaults.hasBeatPositionForwarding());
    EXPECT_TRUE(defaults.hasUndoPointOnGestureEnd());
    EXPECT_FALSE(defaults.hasEngineLatencyReporting());
    EXPECT_EQ(defaults.getSpilloverSlotCount(), 4);
    EXPECT_FALSE(product.hasBeatPositionForwarding());
    EXPECT_FALSE(product.hasUndoPointOnGestureEnd());
    EXPECT_TRUE(product.hasEngineLatencyReporting());

    // BusesProperties is a protected type of AudioProcessor, so a derived struct has to publish
    // its name. Access itself is never created.
    struct Access : juce::AudioProcessor
    {
        using Properties = juce::AudioProcessor::BusesProperties;
    };

    const auto mono = defaults.withBusesProperties(
        Access::Properties().withOutput("Out", juce::AudioChannelSet::mono()));
    EXPECT_EQ(mono.getBusesProperties().outputLayouts[0].busName, "Out");
    EXPECT_EQ(defaults.getBusesProperties().outputLayouts[0].busName, "Output");
}

TEST_F(PluginCoreTest, FirstSetupIsInstalledDirectlyWithoutHooks)
{
    EXPECT_EQ(core.currentEngine().offset, TestCore::firstSetupOffset);
    // Both install hooks raise this one counter, so zero rules out either of them.
    EXPECT_EQ(core.installHooks, 0);
}

TEST_F(PluginCoreTest, PrepareGivesTheSetupTheHostLayoutAndRateAndTellsListeners)
{
    // The rate differs from the 44100 Hz the setup starts with, so the checks below cannot pass on
    // its initial values.
    prepare(2, 2, 48000.0);

    EXPECT_EQ(core.getSetup()->getSampleRate(), 48000.0f);
    EXPECT_EQ(core.getSetup()->getBusesLayout(), coretest::stereoLayout());
    EXPECT_EQ(core.currentEngine().preparedRate, 48000.0f);
    // The core's own copy of the layout starts empty, so the first prepare reports both.
    EXPECT_EQ(listener.calls, juce::StringArray({"layout", "rate"}));

    // Only the number of inputs changes here, so "layout" is logged once more and "rate" is not.
    core.setPlayConfigDetails(1, 2, 48000.0, 512);
    core.prepareToPlay(48000.0, 512);
    EXPECT_EQ(core.currentEngine().numIns, 1);
    EXPECT_EQ(listener.calls, juce::StringArray({"layout", "rate", "layout"}));

    // Preparing again with the same layout and rate must notify nobody; the log stays at three
    // calls.
    core.prepareToPlay(48000.0, 512);
    EXPECT_EQ(listener.calls.size(), 3);
}

TEST_F(PluginCoreTest, ProcessBlockRunsTheEngineInPlaceAndStampsTheTime)
{
    prepare();
    EXPECT_FALSE(core.hasProcessedAudioWithin(1000));

    // An empty block neither reaches the engine nor counts as processed audio.
    runBlock(0);
    EXPECT_FALSE(core.hasProcessedAudioWithin(1000));
    EXPECT_EQ(core.currentEngine().processCalls, 0);

    // 0.25 + 1 = 1.25 is exact in a float, so plain equality is enough.
    EXPECT_EQ(runBlock(512), 0.25f + TestCore::firstSetupOffset);
    EXPECT_TRUE(core.hasProcessedAudioWithin(1000));
}

TEST_F(PluginCoreTest, TheEngineRunsWithDenormalsFlushedAndTheCallersModeComesBack)
{
    prepare();
    // Flushing is switched off for this thread first. Otherwise the engine could find it on
    // without the core's doing, and a failure to restore the mode would not show.
    juce::FloatVectorOperations::disableDenormalisedNumberSupport(false);

    runBlock(512);

    EXPECT_TRUE(core.currentEngine().ranWithDenormalsFlushed);
    EXPECT_FALSE(juce::FloatVectorOperations::areDenormalsDisabled());
}

class PluginCoreTempoTest : public PluginCoreTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(PluginCoreTempoTest, PositionWithoutTempoMeansTheDefaultTempo)
{
    const auto tempoSource = GetParam();
    core.setTempoSource(tempoSource);
    prepare();
    FakePlayHead playHead;
    core.setPlayHead(&playHead);

    runBlock(); // no position: nothing changes
    juce::AudioPlayHead::PositionInfo position;
    // 120 to 100 is a change, so this block gives the first "bpm" call.
    position.setBpm(100.0);
    playHead.position = position;
    runBlock();
    EXPECT_EQ(core.getHostBpm(), 100.0f);

    runBlock(); // unchanged
    // A position is present but has no tempo. The core goes back to 120, which gives the second
    // "bpm" call.
    playHead.position = juce::AudioPlayHead::PositionInfo();
    runBlock();
    EXPECT_EQ(core.getHostBpm(), 120.0f);

    EXPECT_EQ(listener.calls.joinIntoString(","), "layout,rate,bpm,bpm");
    // With source 0 both tempo changes reach the engine. With 1 and 2 the engine hears nothing,
    // although getHostBpm() and the listeners still follow the host.
    const auto expectedEngineCalls = tempoSource == 0 ? 2 : 0;
    EXPECT_EQ(core.currentEngine().setBpmCalls, expectedEngineCalls);
    // The play head is local to the test while the core lives on in the fixture, so the pointer
    // must not stay behind.
    core.setPlayHead(nullptr);
}

INSTANTIATE_TEST_SUITE_P(TempoSources, PluginCoreTempoTest, ::testing::Values(0, 1, 2));

TEST_F(PluginCoreTest, BeatPositionIsForwardedOnlyWhilePlaying)
{
    prepare();
    FakePlayHead playHead;
    core.setPlayHead(&playHead);
    juce::AudioPlayHead::PositionInfo position;
    // The host counts in quarter notes and the engine is expected to get a quarter of that: 8.0
    // arrives as 2.0.
    position.setPpqPosition(8.0);
    playHead.position = position;

    runBlock();
    EXPECT_EQ(core.currentEngine().beatPosition, 0.0);

    position.setIsPlaying(true);
    // The play head holds its own copy, so a changed position has to be assigned again.
    playHead.position = position;
    runBlock();
    EXPECT_EQ(core.currentEngine().beatPosition, 2.0);
    core.setPlayHead(nullptr);
}

class PluginCoreLatencyTest : public PluginCoreTest
{
protected:
    PluginCoreLatencyTest()
        : PluginCoreTest(PluginCore::Settings().withEngineLatencyReporting(true))
    {
        core.addListener(&latencyListener);
        // As the product: the model's latency plus 32 unless the block is a multiple of 32.
        core.currentEngine().latency = [](int blockSize)
        { return 100 + (blockSize % 32 == 0 ? 0 : 32); };
    }

    // This listener is destroyed before the base fixture's destructor runs, so it has to be
    // removed here.
    ~PluginCoreLatencyTest() override { core.removeListener(&latencyListener); }

    LatencyListener latencyListener;
};

TEST_F(PluginCoreLatencyTest, LatencyIsReportedOnlyWhenItChanges)
{
    // 480 is 15 * 32, so the engine answers 100. The step from 0 to 100 is the first change.
    prepare(2, 2, 44100.0, 480);
    EXPECT_EQ(core.getLatencySamples(), 100);
    EXPECT_EQ(latencyListener.latencyChanges, 1);

    runBlock(480);
    // 500 leaves a remainder of 20 when divided by 32, so the latency becomes 100 + 32 = 132. The
    // block size of the call counts, not the prepared one.
    runBlock(500);
    EXPECT_EQ(core.getLatencySamples(), 132);
    runBlock(500);
    runBlock(512);
    EXPECT_EQ(core.getLatencySamples(), 100);
    // The changes are 0 to 100, 100 to 132 and 132 to 100; the repeated block of 500 adds none.
    EXPECT_EQ(latencyListener.latencyChanges, 3);
}

TEST_F(PluginCoreTest, WithoutLatencyReportingTheEngineLatencyIsNotAsked)
{
    core.currentEngine().latency = [](int) { return 77; };
    prepare();
    runBlock();
    EXPECT_EQ(core.getLatencySamples(), 0);
}

TEST_F(PluginCoreTest, BypassCopiesTheLeftInputToOutputsWithoutInput)
{
    prepare(1, 2);
    juce::AudioBuffer<float> bypassed(2, 64);
    juce::Random random(7);

    for (int i = 0; i < 64; ++i)
    {
        bypassed.setSample(0, i, random.nextFloat());
        // nextFloat() stays below 1, so a 9 left in the right channel could not pass for a copy of
        // the left one.
        bypassed.setSample(1, i, 9.0f);
    }

    core.processBlockBypassed(bypassed, midi);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(bypassed.getSample(1, i), bypassed.getSample(0, i));

    prepare(2, 2);
    juce::AudioBuffer<float> stereo(2, 64);
    stereo.clear();
    // With two inputs each channel must pass through on its own. A single right sample would
    // reveal a copy in either direction.
    stereo.setSample(1, 5, 0.5f);
    core.processBlockBypassed(stereo, midi);
    EXPECT_EQ(stereo.getSample(1, 5), 0.5f);
    EXPECT_EQ(stereo.getSample(0, 5), 0.0f);
}

TEST_F(PluginCoreTest, MidiReachesTheHookKeepsControllerValuesAndLeavesTheSoundAlone)
{
    prepare();
    const auto silentMidiOutput = runBlock();

    midi.addEvent(juce::MidiMessage::controllerEvent(3, 7, 10), 0);
    // Same channel and controller as the event before, so the later value, 90, is the one to be
    // kept.
    midi.addEvent(juce::MidiMessage::controllerEvent(3, 7, 90), 5);
    midi.addEvent(juce::MidiMessage::noteOn(3, 60, 0.5f), 9);
    EXPECT_EQ(runBlock(), silentMidiOutput);

    // On the message thread the block's MIDI is handled before processBlock returns.
    EXPECT_TRUE(midi.isEmpty());
    EXPECT_EQ(core.midiReceived.size(), 3);
    EXPECT_EQ(core.getMidiControllerValue(3, 7), 90);
    // -1 means that no value has come in: first for another controller, then for another channel,
    // then for channel 0, which lies outside MIDI's 1 to 16.
    EXPECT_EQ(core.getMidiControllerValue(3, 8), -1);
    EXPECT_EQ(core.getMidiControllerValue(4, 7), -1);
    EXPECT_EQ(core.getMidiControllerValue(0, 7), -1);

    runBlock(); // an empty buffer posts nothing
    EXPECT_EQ(core.midiReceived.size(), 3);
}

TEST_F(PluginCoreTest, HandedOverSetupIsInstalledWithHooksAndTheOldOneSpills)
{
    prepare();
    auto setup = std::make_unique<coretest::OffsetSetup>(2.0f);
    // Kept for the comparison below, since the unique_ptr is empty after the move.
    auto* raw = setup.get();

    // No audio runs: the hand-over installs under the callback lock after the time-out.
    core.handOverSetup(std::move(setup), 0);
    EXPECT_EQ(core.getSetup(), raw);
    // One install calls the hook before and the hook after it, which makes two.
    EXPECT_EQ(core.installHooks, 2);
    EXPECT_EQ(core.lastInstallMode, 0);
    // The new engine gives 0.25 + 2. The old one still spills and is fed silence, so it adds only
    // its offset of 1: 3.25 in all. Had it received the input too, the sum would be 3.5.
    EXPECT_EQ(runBlock(), 0.25f + 2.0f + TestCore::firstSetupOffset);
}

TEST_F(PluginCoreTest, ListenersAreCalledFromTheLastRegistered)
{
    CountingListener second;
    juce::StringArray order;

    // Both instances write to one shared log, so its order is the order of the calls. Only the
    // rate is overridden, which gives one entry per listener for the first prepare.
    struct OrderListener : PluginCore::Listener
    {
        OrderListener(juce::StringArray& log, const char* listenerName)
            : calls(log), name(listenerName)
        {
        }
        void sampleRateChanged(PluginCore*) override { calls.add(name); }
        juce::StringArray& calls;
        const char* name;
    };

    OrderListener first(order, "first"), last(order, "last");
    core.addListener(&first);
    core.addListener(&last);
    prepare();
    core.removeListener(&first);
    core.removeListener(&last);

    EXPECT_EQ(order, juce::StringArray({"last", "first"}));
}

TEST_F(PluginCoreTest, DefaultEditorContentIsARedLabel)
{
    // The caller owns the new component, so it is held in a unique_ptr.
    std::unique_ptr<juce::Component> content(core.createEditorContent());
    auto* label = dynamic_cast<juce::Label*>(content.get());
    // A fatal check, because the lines below dereference the label.
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getName(), "editorContent");
    EXPECT_EQ(label->getText(), "Editor Content");
    EXPECT_EQ(label->getWidth(), 300);
    EXPECT_EQ(label->getHeight(), 150);
    EXPECT_EQ(label->findColour(juce::Label::textColourId), juce::Colour(0xffff0000));
    EXPECT_EQ(label->findColour(juce::Label::backgroundColourId), juce::Colour(0xff8b0000));
}
} // namespace

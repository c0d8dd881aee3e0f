/*
 * Gives the plug-in core its start-up state, two A/B slots, saving to files and the editing of
 * scribbles. The constructor sets the paths of two state files, prepares the start-up state from
 * them or from a database preset, and then copies the result into the second slot. After that the
 * live state is the selected slot, and otherAbSlotState holds the one not selected. Scribble edits
 * go to the setup first; only those that change something mark the state dirty and, if asked,
 * reach the listeners.
 */
#include "product/engine/ZelsCore.h"

#include "framework/core/resources/PluginResources.h"
#include "framework/core/util/SafeFileWriter.h"

#include <cmath>
#include <limits>

namespace
{
constexpr float errorFontHeight = 20.0f;
constexpr int errorBorderPixels = 40;

/** The name of a JUCE wrapper type as the version text shows it. */
juce::String getWrapperName(juce::AudioProcessor::WrapperType type)
{
    switch (type)
    {
        case juce::AudioProcessor::wrapperType_Undefined:
            return "Undefined";
        case juce::AudioProcessor::wrapperType_VST:
            return "VST2";
        case juce::AudioProcessor::wrapperType_VST3:
            return "VST3";
        case juce::AudioProcessor::wrapperType_AudioUnit:
            return "AU";
        case juce::AudioProcessor::wrapperType_AAX:
            return "AAX";
        case juce::AudioProcessor::wrapperType_Standalone:
            return "App";
        default:
            return "Unknown";
    }
}

/** A size in pixels raised to the next whole number, limited so that the border still fits
    into an int. */
int toWholePixels(double size)
{
    // With a border of 40 the limit is 2147483567, so adding both borders gives at most the
    // largest int.
    constexpr auto largest = (double)(std::numeric_limits<int>::max() - 2 * errorBorderPixels);
    return (int)juce::jmin(std::ceil(size), largest);
}
} // namespace

ZelsCore::ZelsCore(const Settings& settings, bool loadFirstDatabasePreset)
    : kp::PluginCore(settings)
{
    // Without the global resources there is no user folder to work with, so the state files and
    // the second slot stay unset.
    if (!kp::PluginResources::isInstanceInitialised())
        return;

    setLoadsStateInPlace(true);
    setLocksCallbackDuringInPlaceLoad(false);

    // Both paths must be set before prepareStartUpState, which writes and reads these files.
    const auto userFolder = kp::PluginResources::getInstance()->getUserDataFolder();
    defaultStateFile = userFolder.getChildFile(defaultStateFileName);
    initialStateFile = userFolder.getChildFile(initialStateFileName);

    prepareStartUpState(loadFirstDatabasePreset);
    // Taken after the start-up state is in place, so both slots begin alike and the first switch
    // brings back the same state.
    getState(otherAbSlotState, hostStateMode);
}

ZelsCore::~ZelsCore() = default;

void ZelsCore::prepareStartUpState(bool loadFirstDatabasePreset)
{
    // Failures are not reported here: without these files the core starts from the default.
    saveStateToFile(defaultStateFile, true, initialPresetName, {});

    juce::MemoryBlock defaultState;

    // The default file is written anew at each start, but an initial file that exists is left
    // alone, so its content carries over from one start to the next.
    if (!initialStateFile.exists() && defaultStateFile.loadFileAsData(defaultState))
        kp::SafeFileWriter::replaceFileContent(initialStateFile, defaultState.getData(),
                                               defaultState.getSize());

    // A successful save above has set initialPresetName as the source; the setup's own source name
    // is cleared before the actual start-up load.
    getSetup()->setSourcePresetName({});

    if (loadFirstDatabasePreset)
        loadFirstNonEmptyDatabasePreset();
    else
        loadInitialStateFile();
}

void ZelsCore::loadInitialStateFile()
{
    // A missing or empty file is no error: the core keeps the default state it already has.
    if (!initialStateFile.existsAsFile() || initialStateFile.getSize() <= 0)
        return;

    if (loadStateFromFile(initialStateFile, initialPresetName, {}).wasOk())
        return;

    // A damaged file, or one the setup refuses (written by a newer version), leaves the
    // default parameters; the start-up still goes by the file's name.
    setSource({}, initialPresetName, {}, true);
    // The same steps as after a successful save: the state counts as unchanged and the undo
    // history starts afresh.
    setDirty(false, true);
    resetUndoHistory(initialPresetName);
}

// Goes through the banks in order and loads the first preset that is not empty. With no manager,
// or only empty presets, the current state stays.
void ZelsCore::loadFirstNonEmptyDatabasePreset()
{
    auto* manager = kp::PluginResources::getInstance()->getUserPresetManager();

    if (manager == nullptr)
        return;

    for (int bank = 0; bank < manager->getNumBanks(); ++bank)
    {
        for (int preset = 0; preset < manager->getNumPresets(bank); ++preset)
        {
            if (!manager->isPresetEmpty(bank, preset))
            {
                loadPreset(*manager, bank, preset);
                return;
            }
        }
    }
}

//==============================================================================
void ZelsCore::selectAbSlot(bool slotA, bool notify)
{
    // Selecting the current slot again must not swap: it would bring in the other slot's state
    // under the same letter.
    if (slotA == abSlotA)
        return;

    // Saved to a local block first, because otherAbSlotState still holds the state to be loaded;
    // writing straight into it would lose that state.
    juce::MemoryBlock liveState;
    getState(liveState, hostStateMode);
    setState(otherAbSlotState.getData(), (int)otherAbSlotState.getSize(), hostStateMode);

    // The stored block now belongs to the slot just left. Listeners are called after this and the
    // flag are updated, so they see the new selection.
    otherAbSlotState = std::move(liveState);
    abSlotA = slotA;

    if (notify)
        zelsListeners.call([this](ZelsCoreListener& l) { l.abSlotChanged(this); });
}

void ZelsCore::copyStateToOtherAbSlot()
{
    // Overwrites the stored slot and leaves the live one alone, so the next switch finds the same
    // state.
    getState(otherAbSlotState, hostStateMode);
}

//==============================================================================
juce::String ZelsCore::getVersionString(bool withRevision)
{
    // For Core as a VST3 with the revision requested, the product version is followed by "(VST3,
    // Intel 64-bit, #2409, 6aae78a88)". A build number of 0 or less and an empty revision are left
    // out along with their commas.
    juce::String text;
    text << ZEL_PRODUCT_VERSION << " (" << getWrapperName(getProcessorForCallbacks()->wrapperType)
         << ", Intel 64-bit";

    if (const auto build = getBuildNumber(); build > 0)
        text << ", #" << build;

    if (const auto revision = getRevision(); withRevision && revision.isNotEmpty())
        text << ", " << revision;

    return text + ")";
}

// Measures the message line by line so that the label fits it without wrapping. The caller owns
// the label.
juce::Label* ZelsCore::createErrorLabel(const juce::String& message)
{
    const juce::Font font(errorFontHeight, juce::Font::bold);
    auto numLines = 0;
    auto widestLine = 0.0f;

    // Lines end at each "\n"; a final line break starts no new line.
    for (auto rest = message; rest.isNotEmpty(); ++numLines)
    {
        // Two breaks in a row give an empty line of width 0 that still counts for the height.
        // Core's graphic resources text has breaks after "resources.", an empty line and
        // "re-install", which makes 4 lines.
        const auto end = rest.indexOfChar('\n');
        const auto line = end < 0 ? rest : rest.substring(0, end);
        widestLine = juce::jmax(widestLine, font.getStringWidthFloat(line));
        rest = end < 0 ? juce::String() : rest.substring(end + 1);
    }

    auto* label = new juce::Label("error message", message);
    label->setFont(font);
    label->setColour(juce::Label::backgroundColourId, juce::Colour(0xff8b0000));
    label->setColour(juce::Label::textColourId, juce::Colour(0xffffffff));
    label->setBorderSize(juce::BorderSize<int>(errorBorderPixels));
    label->setJustificationType(juce::Justification::centredLeft);
    // Four lines at font height 20 give 80 pixels plus two borders of 40, so a height of 160.
    label->setBounds(0, 0, toWholePixels(widestLine) + 2 * errorBorderPixels,
                     toWholePixels(numLines * (double)font.getHeight()) + 2 * errorBorderPixels);
    return label;
}

juce::Result ZelsCore::saveStateToFile(const juce::File& file, bool updateSource,
                                       const juce::String& presetName, const juce::String& presetId)
{
    juce::MemoryBlock state;
    getState(state, presetStateMode);

    const auto result =
        kp::SafeFileWriter::replaceFileContent(file, state.getData(), state.getSize());

    // The source name, dirty flag and undo history change only after the file has been written; a
    // failed write leaves them as they were and is returned to the caller.
    if (result.wasOk() && updateSource)
    {
        setDirty(false, true);
        setSource({}, presetName, presetId, true);
        resetUndoHistory(presetName);
    }

    return result;
}

//==============================================================================
ZelsSetup* ZelsCore::getZelsSetup()
{
    // Gives null when there is no setup or it is of another type, so the scribble methods test the
    // result.
    return dynamic_cast<ZelsSetup*>(getSetup());
}

// The shared last step of the scribble edits. The callback is a pointer to a listener method,
// which lets adding, removing and the three kinds of change use the same code.
void ZelsCore::notifyScribbleChange(void (ZelsCoreListener::*callback)(ZelsCore*, int), int id,
                                    bool notify)
{
    setDirty(true, notify);

    if (notify)
        zelsListeners.call([this, callback, id](ZelsCoreListener& l) { (l.*callback)(this, id); });
}

void ZelsCore::addScribble(const juce::String& text, juce::Point<int> position, float height,
                           bool notify)
{
    auto* setup = getZelsSetup();

    if (setup == nullptr)
        return;

    const auto id = setup->addScribble(text, position, height);

    // noScribbleId means that nothing was added, so the state is not marked dirty.
    if (id != ZelsSetup::noScribbleId)
        notifyScribbleChange(&ZelsCoreListener::scribbleAdded, id, notify);
}

void ZelsCore::removeScribble(int id, bool notify)
{
    // An id that the setup cannot remove changes nothing and notifies nobody.
    if (auto* setup = getZelsSetup(); setup != nullptr && setup->removeScribble(id))
        notifyScribbleChange(&ZelsCoreListener::scribbleRemoved, id, notify);
}

// One body for text, height and position: field selects the member and callback the matching
// listener method. Value is deduced from both field and value, so their types must agree exactly.
template <typename Value>
void ZelsCore::changeScribble(int id, Value ZelsSetup::Scribble::*field, const Value& value,
                              void (ZelsCoreListener::*callback)(ZelsCore*, int), bool notify)
{
    auto* setup = getZelsSetup();
    auto* scribble = setup != nullptr ? setup->findScribble(id) : nullptr;

    // An unknown id or an equal value ends here, so repeating a value neither marks the state
    // dirty nor calls listeners.
    if (scribble == nullptr || scribble->*field == value)
        return;

    scribble->*field = value;
    notifyScribbleChange(callback, id, notify);
}

void ZelsCore::setScribbleText(int id, const juce::String& text, bool notify)
{
    changeScribble(id, &ZelsSetup::Scribble::text, text, &ZelsCoreListener::scribbleTextChanged,
                   notify);
}

// Heights are compared exactly, so even a tiny difference counts as a change.
void ZelsCore::setScribbleHeight(int id, float height, bool notify)
{
    changeScribble(id, &ZelsSetup::Scribble::height, height,
                   &ZelsCoreListener::scribbleHeightChanged, notify);
}

// A move along one axis is enough to count, as points are equal only when both coordinates are.
void ZelsCore::setScribblePosition(int id, juce::Point<int> position, bool notify)
{
    changeScribble(id, &ZelsSetup::Scribble::position, position,
                   &ZelsCoreListener::scribblePositionChanged, notify);
}

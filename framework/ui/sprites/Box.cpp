/*
 * Serves pictures and typefaces out of a ZIP file that is indexed once and decoded piece by piece.
 * Indexing gives each picture a record; the name map and the frame list hold positions in that
 * record list, which must therefore not change afterwards. The message thread and the preload
 * thread both decode through loadFrameImage, where the record's lock decides which of them does
 * the work. Releasing empties a record but keeps it, so the next request decodes the picture
 * again.
 */
#include "framework/ui/sprites/Box.h"

#include "framework/core/util/WholeFile.h"
#include "framework/ui/resources/ArchiveDirectoryCheck.h"
#include "framework/ui/resources/ArchiveKey.h"
#include "framework/ui/resources/RC4Cipher.h"
#include "framework/ui/resources/TypefaceDataCheck.h"

#include <sched.h>

namespace kp::box
{
namespace
{
constexpr int stopTimeoutMs = 1000;
const juce::String hitTestKey = "_hit_test";

bool isEnciphered(const juce::String& storedName)
{
    return storedName.endsWithIgnoreCase(".rc4");
}

// A name without "@Nx" is drawn 1:1 rather than having no size.
int pictureScale(const juce::String& name)
{
    const auto scale = parseImageScale(name);
    return scale > 0 ? scale : 1;
}

// Nine digits at most, so that reading the number cannot overflow.
bool isFrameNumber(const juce::String& key)
{
    return key.isNotEmpty() && key.length() <= 9 && key.containsOnly("0123456789");
}

/** Whether juce::ZipFile may read the file: its directory passes ArchiveDirectoryCheck. */
bool hasCheckedDirectory(const juce::File& file)
{
    juce::MemoryBlock bytes;

    if (!loadWholeFile(file, bytes))
        return false;

    const auto checked = ArchiveDirectoryCheck::check(bytes.getData(), bytes.getSize());

    if (checked.failed())
        juce::Logger::writeToLog("Sprite archive " + file.getFullPathName() +
                                 " refused: " + checked.getErrorMessage());

    return checked.wasOk();
}
} // namespace

Box::Box(const juce::File& archive) : file(archive), releaseTimer([this] { releaseUnusedFrames(); })
{
    // Returning here leaves zip null. That holds because the index stays empty too, so each lookup
    // ends before it would reach readEntry.
    if (file.getFullPathName().isEmpty() || !file.existsAsFile() || !hasCheckedDirectory(file))
        return;

    zip = std::make_unique<juce::ZipFile>(file);
    indexEntries();
    // Kept as a copy, so the mask outlasts a release of its record.
    hitTestImage = getImage(hitTestKey);
}

Box::~Box()
{
    // The thread works on this box's records and must end before they are destroyed. stopThread
    // also wakes a thread still waiting for the first frame access.
    if (preloadThread != nullptr)
        preloadThread->stopThread(stopTimeoutMs);

    releaseTimer.stopTimer();
}

void Box::indexEntries()
{
    const auto numEntries = zip->getNumEntries();
    records.reserve((size_t)numEntries);
    // The map sorts by number, not by text, and closes gaps: pictures 10, 2 and 1 become frames 2,
    // 1 and 0.
    std::map<int, size_t> framesByNumber;

    for (int entryIndex = 0; entryIndex < numEntries; ++entryIndex)
    {
        const auto name = getEntryName(entryIndex);
        const auto key = name.upToLastOccurrenceOf(".", false, false);

        if (name.endsWithIgnoreCase(".png"))
        {
            const auto recordIndex = records.size();
            records.push_back({entryIndex});

            const auto pictureKey = key.upToLastOccurrenceOf("@", false, false);
            // With a repeated key the later entry wins. "5" and "05" are two names but one frame
            // number, so there too the later one becomes the frame.
            names[pictureKey] = recordIndex;

            if (isFrameNumber(pictureKey))
                framesByNumber[pictureKey.getIntValue()] = recordIndex;
        }
        else if (name.endsWithIgnoreCase(".typeface"))
        {
            // Unlike pictures, the first typeface under a key is kept.
            typefaces.try_emplace(key, TypefaceRecord{entryIndex});
        }
    }

    for (const auto& [number, recordIndex] : framesByNumber)
        frameList.push_back(recordIndex);
}

juce::String Box::getEntryName(int entryIndex) const
{
    const auto* entry = zip->getEntry(entryIndex);
    const auto name = entry != nullptr ? entry->filename : juce::String();
    return isEnciphered(name) ? name.dropLastCharacters(4) : name;
}

juce::MemoryBlock Box::readEntry(int entryIndex) const
{
    juce::MemoryBlock data;
    const std::unique_ptr<juce::InputStream> stream(zip->createStreamForEntry(entryIndex));

    if (stream == nullptr)
        return data;

    // Reads at most one byte past the limit to tell an oversized entry, which then counts as
    // empty.
    if (stream->readIntoMemoryBlock(data, (ssize_t)ArchiveDirectoryCheck::maxEntryBytes + 1) >
        (size_t)ArchiveDirectoryCheck::maxEntryBytes)
        return {};

    if (const auto* entry = zip->getEntry(entryIndex);
        entry != nullptr && isEnciphered(entry->filename))
    {
        // The cipher starts afresh for each entry, so entries can be read in any order.
        const auto key = getArchiveKey();
        RC4Cipher(static_cast<const juce::uint8*>(key.getData()), key.getSize(), 0)
            .process(static_cast<juce::uint8*>(data.getData()), data.getSize());
    }

    return data;
}

const SpriteImage& Box::loadFrameImage(size_t recordIndex)
{
    auto& record = records[recordIndex];
    // Taken before the image is looked at and held through the decoding: a thread that had to wait
    // then finds the picture present and does not decode it again.
    const juce::SpinLock::ScopedLockType lock(*record.lock);

    if (!record.image.has_value())
    {
        // A picture that does not decode stays a null image until it is released.
        const auto data = readEntry(record.entryIndex);
        juce::MemoryInputStream stream(data, false);
        record.image.emplace(stream, pictureScale(getEntryName(record.entryIndex)));
    }

    return *record.image;
}

const SpriteImage& Box::getFrame(int index)
{
    if (!juce::isPositiveAndBelow(index, getNumFrames()))
        return getEmptyImage();

    const auto& picture = loadFrameImage(frameList[(size_t)index]);

    // Notifies once, after the requested frame is ready. An access made before preloadFrames was
    // called does not count; the next one wakes the thread.
    if (preloadRequested && preloadMode == preloadOnFirstFrameAccess && !preloadWoken)
    {
        preloadWoken = true;

        if (preloadThread != nullptr)
            preloadThread->notify();
    }

    return picture;
}

bool Box::isFrameDecoded(int index) const
{
    if (!juce::isPositiveAndBelow(index, getNumFrames()))
        return false;

    const auto& record = records[frameList[(size_t)index]];
    const juce::SpinLock::ScopedLockType lock(*record.lock);
    return record.image.has_value();
}

const SpriteImage& Box::getImage(const juce::String& name)
{
    const auto found = names.find(name);
    return found != names.end() ? loadFrameImage(found->second) : getEmptyImage();
}

juce::Typeface::Ptr Box::getTypeface(const juce::String& name)
{
    const auto found = typefaces.find(name);

    if (found == typefaces.end())
        return nullptr;

    auto& record = found->second;

    if (!record.loaded)
    {
        // Set before the attempt, so an entry that fails is not read again on later calls.
        record.loaded = true;
        const auto data = readEntry(record.entryIndex);

        // A damaged typeface stays null rather than reaching JUCE's reader.
        if (TypefaceDataCheck::checkSerialisedTypeface(data.getData(), data.getSize()).wasOk())
        {
            juce::MemoryInputStream stream(data, false);
            record.typeface = new juce::CustomTypeface(stream);
        }
    }

    return record.typeface;
}

void Box::preloadFrames(PreloadFrames mode)
{
    // A second call is ignored even when it asks for the other mode.
    if (preloadRequested)
        return;

    preloadRequested = true;
    preloadMode = mode;

    if (mode == preloadAtOnce)
        preloadWoken = true;

    // Without frames no thread is made, which is why getFrame tests preloadThread for null.
    if (frameList.empty())
        return;

    preloadThread = std::make_unique<LambdaThread>("box preload");
    preloadThread->startWithFunction([this, mode] { decodeAllFrames(mode); });
}

void Box::decodeAllFrames(PreloadFrames mode)
{
    auto* thread = juce::Thread::getCurrentThread();

    // Blocks without a time limit until getFrame or the destructor wakes it. A notify sent before
    // the wait begins is remembered by the thread's event, so it is not lost.
    if (mode == preloadOnFirstFrameAccess)
        thread->wait(-1);

    // frameList does not change after indexing, so this thread may read it.
    for (const auto recordIndex : frameList)
    {
        // Checked before each frame, so a stop request takes effect once the picture in progress
        // is done.
        if (thread->threadShouldExit())
            return;

        loadFrameImage(recordIndex);
        sched_yield();
    }
}

void Box::releaseUnusedFrames()
{
    for (auto& record : records)
    {
        const juce::SpinLock::ScopedLockType lock(*record.lock);

        // A count of 1 means the record is the sole holder. A copy of the image held elsewhere
        // raises it to 2, and the picture stays.
        if (record.image.has_value() && record.image->image.getReferenceCount() == 1)
            record.image.reset();
    }

    releaseTimer.stopTimer();
}

const SpriteImage& Box::getEmptyImage()
{
    // One instance for all boxes, so a reference to it outlives the box that returned it.
    static const SpriteImage empty;
    return empty;
}
} // namespace kp::box

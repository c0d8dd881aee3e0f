#pragma once

#include "framework/core/threads/LambdaThread.h"
#include "framework/core/threads/LambdaTimer.h"
#include "framework/ui/sprites/SpriteImage.h"

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace kp::box
{
/** The colour id whose alpha is the opacity of a disabled sprite, knob or switch. */
constexpr int disabledColourId = 0x2000a000;

/** A sprite archive: a ZIP file of ".png" pictures (numbered frames, named state pictures, a
    "_hit_test" mask) and ".typeface" typefaces. Entries ending ".rc4" are enciphered with the
    archive key.

    Pictures decode on first use; the numbered frames can be decoded ahead on a "box preload"
    thread; decoded pictures that nobody else holds can be dropped again.

    Threading: everything runs on the message thread except the preload thread, which only
    decodes frames. Each picture has its own spin lock, held while it is decoded or released,
    so the two threads never decode one picture twice and a paint that asks for a frame being
    decoded waits for it. References returned by getFrame and getImage stay valid until the
    next releaseUnusedFrames (message thread).
*/
class Box
{
public:
    /** When the background decoding of the frames starts. */
    enum PreloadFrames
    {
        preloadAtOnce = 0,
        preloadOnFirstFrameAccess = 1
    };

    /** Indexes the archive (reads its directory and decodes "_hit_test"). An empty path, a
        file that does not exist or is no ZIP gives an empty box. Message thread. */
    explicit Box(const juce::File& archive);

    /** Stops the preload thread (waiting up to 1000 ms) and the release timer. */
    ~Box();

    int getNumFrames() const noexcept { return (int)frameList.size(); }

    /** Frame index (the index-th smallest frame number), decoded on first use; an empty
        picture for an index outside 0..getNumFrames()-1. Wakes a preload that waits for the
        first frame access. */
    const SpriteImage& getFrame(int index);

    /** The picture with that key (entry name without its extension and scale suffix),
        decoded on first use; an empty picture when there is none. */
    const SpriteImage& getImage(const juce::String& name);

    /** The typeface with that key, loaded on first use; null when there is none. */
    juce::Typeface::Ptr getTypeface(const juce::String& name);

    const SpriteImage& getHitTestImage() const noexcept { return hitTestImage; }

    /** Whether frame index holds a decoded picture (false outside the frames). Any thread. */
    bool isFrameDecoded(int index) const;

    /** True when the archive holds at least one picture. */
    bool hasPictures() const noexcept { return !records.empty(); }

    /** Asks for background decoding of every numbered frame; only the first call counts. */
    void preloadFrames(PreloadFrames mode);

    /** Whether the preload thread has yet to finish, waiting for the first frame access or
        decoding; a release meanwhile may see its frames decoded again. Message thread. */
    bool isPreloading() const
    {
        return preloadThread != nullptr && preloadThread->isThreadRunning();
    }

    /** Drops every decoded picture that only the box holds, then stops the release timer. */
    void releaseUnusedFrames();

    /** Runs releaseUnusedFrames when it fires (once). */
    LambdaTimer& getReleaseTimer() noexcept { return releaseTimer; }

    /** The empty picture handed out for missing pictures and frames. */
    static const SpriteImage& getEmptyImage();

private:
    struct PictureRecord
    {
        int entryIndex = 0;
        std::unique_ptr<juce::SpinLock> lock = std::make_unique<juce::SpinLock>();
        std::optional<SpriteImage> image; // empty until decoded
    };

    struct TypefaceRecord
    {
        int entryIndex = 0;
        juce::Typeface::Ptr typeface;
        bool loaded = false;
    };

    void indexEntries();
    juce::String getEntryName(int entryIndex) const;
    juce::MemoryBlock readEntry(int entryIndex) const;
    const SpriteImage& loadFrameImage(size_t recordIndex);
    void decodeAllFrames(PreloadFrames mode);

    juce::File file;
    std::unique_ptr<juce::ZipFile> zip;
    std::vector<PictureRecord> records;
    std::map<juce::String, size_t> names;
    std::vector<size_t> frameList;
    SpriteImage hitTestImage;
    std::map<juce::String, TypefaceRecord> typefaces;

    bool preloadRequested = false;
    bool preloadWoken = false;
    int preloadMode = preloadAtOnce;
    std::unique_ptr<LambdaThread> preloadThread;

    LambdaTimer releaseTimer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Box)
};
} // namespace kp::box

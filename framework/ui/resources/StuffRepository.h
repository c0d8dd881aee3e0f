#pragma once

#include "framework/ui/sprites/SpriteImage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>

namespace kp
{
/** The process-wide resource store: XML documents, drawables made from SVG files, images,
    typefaces, named points and rectangles, and look-and-feels, each under a "/"-path.

    Filled once at start-up, mainly from the enciphered interface archive, then only read.
    Message thread; the store has no lock of its own. Typefaces and images handed out stay
    valid after the store is gone; drawables and look-and-feels die with it.
*/
class StuffRepository
{
public:
    StuffRepository();

    /** Deletes the XML elements, then the drawables, then the look-and-feels. */
    virtual ~StuffRepository();

    /** Loads an enciphered archive: the file's MD5 digest must equal expectedMd5Hex
        (ignoring case); then it is deciphered with the archive key and its entries are
        added.

        Returns false, with nothing added, when the file does not exist, the digest
        differs, the deciphered data is not an archive with entries, or the archive lacks
        one of requiredTypefaces (names as getTypeface takes them).
    */
    bool loadArchive(const juce::File& archive, const juce::String& expectedMd5Hex,
                     const juce::StringArray& requiredTypefaces = {});

    /** Adds the entries of a deciphered archive once its directory has passed
        ArchiveDirectoryCheck; fails, adding nothing, when it has not or holds no entries.
    */
    juce::Result addArchiveData(const juce::MemoryBlock& archive);

    /** Adds every usable entry of an opened archive: pictures of the display's own scale
        first, then those of other scales, then unsuffixed entries. Entries refused are
        logged with the reason.
    */
    void addArchiveEntries(juce::ZipFile& zip);

    /** Adds one item under key, its kind chosen by fileName (the entry's name in the
        archive). An entry of no known kind adds nothing; one larger than
        ArchiveDirectoryCheck::maxEntryBytes, or whose bytes the checks in front of JUCE's
        decoders refuse (text that is not UTF-8, XML the guard refuses, pictures that are not
        PNG, font data FreeType cannot open, a damaged serialised typeface, coordinates
        longer than nine digits), adds nothing and fails with the reason.
    */
    virtual juce::Result addItem(const juce::String& key, const juce::String& fileName,
                                 juce::InputStream& stream);

    /** Whether an image is stored; a name without a leading "/" is looked for under
        "/images/".
    */
    bool hasImage(const juce::String& key) const;

    /** The image under name, null when absent; a name without a leading "/" is looked for
        under "/images/".
    */
    const SpriteImage* getImage(const juce::String& name) const;

    /** The XML document (of an ".xml" or ".svg" entry) under key; null when absent. */
    const juce::XmlElement* getXml(const juce::String& key) const;

    /** The named point or rectangle under key; null when absent. */
    const juce::Point<int>* getPoint(const juce::String& key) const;
    const juce::Rectangle<int>* getRectangle(const juce::String& key) const;

    /** Stores or replaces the typeface under key. */
    void setTypeface(const juce::String& key, const juce::Typeface::Ptr& typeface);

    /** The typeface under name, null when absent; a name without a leading "/" is looked
        for under "/fonts/" ("Myriad Pro Regular" as "/fonts/Myriad Pro Regular").
    */
    juce::Typeface::Ptr getTypeface(const juce::String& name) const;

    /** The drawable under key, owned by the store; null when absent. */
    juce::Drawable* getDrawable(const juce::String& key) const;

    /** Takes ownership of lookAndFeel; one added earlier under the same key is deleted. */
    void addLookAndFeel(const juce::String& key, juce::LookAndFeel* lookAndFeel);

    /** The look-and-feel under key, owned by the store; null when absent. */
    juce::LookAndFeel* getLookAndFeel(const juce::String& key) const;

    /** The process-wide display scale the store loads pictures for: read once from the
        main display (1 without one) and kept for the life of the process. Message thread.
    */
    static double getDisplayScale();

    /** Pins the process-wide display scale, for runs that must not depend on the display
        (the tests). Message thread.
    */
    static void setDisplayScale(double scale);

private:
    juce::Result addBytes(const juce::String& key, const juce::String& fileName,
                          const juce::MemoryBlock& bytes);
    juce::Result addXml(const juce::String& key, const juce::MemoryBlock& bytes);
    juce::Result addImage(const juce::String& key, const juce::String& fileName,
                          const juce::MemoryBlock& bytes);
    juce::Result addTypeface(const juce::String& key, const juce::String& fileName,
                             const juce::MemoryBlock& bytes);
    juce::Result addPoints(const juce::String& key, const juce::MemoryBlock& bytes);
    juce::Result addRectangles(const juce::String& key, const juce::MemoryBlock& bytes);
    juce::Result addSvg(const juce::String& key, const juce::MemoryBlock& bytes);
    static bool holdsTypefaces(juce::ZipFile& zip, const juce::StringArray& names);

    std::map<juce::String, std::unique_ptr<juce::XmlElement>> xml;
    std::map<juce::String, juce::Point<int>> points;
    std::map<juce::String, juce::Rectangle<int>> rectangles;
    std::map<juce::String, SpriteImage> images;
    std::map<juce::String, std::unique_ptr<juce::Drawable>> drawables;
    std::map<juce::String, std::unique_ptr<juce::LookAndFeel>> lookAndFeels;
    std::map<juce::String, juce::Typeface::Ptr> typefaces;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StuffRepository)
};
} // namespace kp

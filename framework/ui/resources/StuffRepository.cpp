/*
 * Fills keyed maps with pictures, XML, drawings, typefaces, points and rectangles read from ZIP
 * archives, and hands them out by key. loadArchive verifies and deciphers an archive file,
 * addArchiveData takes plain bytes; both have the directory checked before juce::ZipFile sees it,
 * then meet in addArchiveEntries, which orders the entries and passes each through addItem and
 * addBytes to the method for its type. An entry that fails is logged and the rest still load. The
 * display scale, shared by all instances, steers both the order and the resampling, so it must be
 * right before loading. The methods here take no lock on the maps.
 */
#include "framework/ui/resources/StuffRepository.h"

#include "framework/core/util/Utf8Text.h"
#include "framework/presets/XmlTextGuard.h"
#include "framework/ui/resources/ArchiveDirectoryCheck.h"
#include "framework/ui/resources/ArchiveKey.h"
#include "framework/ui/resources/CheckedImageReader.h"
#include "framework/ui/resources/RC4Cipher.h"
#include "framework/ui/resources/TypefaceDataCheck.h"
#include "framework/ui/resources/VectorDrawingCheck.h"

#include <juce_cryptography/juce_cryptography.h>

#include <atomic>
#include <cmath>

namespace kp
{
namespace
{
// Zero means not yet read; getDisplayScale fills it on first use and setDisplayScale replaces it.
// Pictures already stored keep the scale they were loaded with.
std::atomic<double> cachedDisplayScale{0.0};

juce::String withoutLastExtension(const juce::String& name)
{
    return name.upToLastOccurrenceOf(".", false, false);
}

// Turns "images/knob.png" into "/images/knob"; the leading slash is what lets withPrefix tell a
// full key from a short name. Entries that differ just in extension share a key.
juce::String entryKey(const juce::String& entryName)
{
    const auto key = withoutLastExtension(entryName);
    return key.startsWith("/") ? key : "/" + key;
}

juce::String withPrefix(const juce::String& name, const juce::String& prefix)
{
    return name.startsWith("/") ? name : prefix + name;
}

/** The value under key, null when absent. */
template <typename Map>
const typename Map::mapped_type* findIn(const Map& map, const juce::String& key)
{
    const auto found = map.find(key);
    return found != map.end() ? &found->second : nullptr;
}

// Must accept the same names as addBytes and addTypeface, or holdsTypefaces would count files that
// are never loaded.
bool isTypefaceFile(const juce::String& fileName)
{
    return fileName.startsWithIgnoreCase("fonts/") &&
           (fileName.endsWithIgnoreCase(".bin") || fileName.endsWithIgnoreCase(".ttf") ||
            fileName.endsWithIgnoreCase(".otf"));
}

bool isNamedFile(const juce::String& fileName, const juce::String& name)
{
    return fileName.endsWithIgnoreCase("/" + name) || fileName == name;
}

/** The definitions of a points or rectangles file: lines without comments, trimmed,
    blank ones left out; false when the text is not UTF-8.
*/
bool readDefinitions(const juce::MemoryBlock& bytes, juce::StringArray& lines)
{
    const auto* text = static_cast<const char*>(bytes.getData());

    if (!isValidUtf8Text(text, bytes.getSize()))
        return false;

    for (const auto& line :
         juce::StringArray::fromLines(juce::String::fromUTF8(text, (int)bytes.getSize())))
    {
        const auto definition = line.upToFirstOccurrenceOf("#", false, false).trim();

        if (definition.isNotEmpty())
            lines.add(definition);
    }

    return true;
}

/** A coordinate of a points or rectangles file, read as JUCE reads an int, once its digits
    are known to fit one (JUCE's reader overflows on more). */
bool readCoordinate(const juce::String& text, int& value)
{
    auto p = text.getCharPointer().findEndOfWhitespace();

    if (*p == '-' || *p == '+')
        ++p;

    while (*p == '0')
        ++p;

    // Nine digits reach 999,999,999 and fit below 2,147,483,647; ten might not, so all longer
    // numbers are refused. Leading zeros were skipped above, so "0000000012" counts as two digits.
    // Text without digits passes and reads as 0.
    for (int numDigits = 0; p.isDigit(); ++p)
        if (++numDigits > 9)
            return false;

    value = text.getIntValue();
    return true;
}

juce::Result badDefinition(const juce::String& line)
{
    return juce::Result::fail("Not a definition: " + line);
}

juce::Image resampled(const juce::Image& source, double factor)
{
    // Rounding up keeps a partly covered last column or row: 101 pixels at a factor of 0.5 give
    // 51.
    const auto width = (int)std::ceil(source.getWidth() * factor);
    const auto height = (int)std::ceil(source.getHeight() * factor);
    juce::Image result(source.getFormat(), width, height, true);
    juce::Graphics g(result);
    g.setImageResamplingQuality(juce::Graphics::mediumResamplingQuality);
    g.drawImageTransformed(source, juce::AffineTransform::scale((float)factor), false);
    return result;
}

double readDisplayScale()
{
    const auto read = []
    {
        if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
            return display->scale;

        return 1.0;
    };

    // The display list belongs to the message thread, so other threads must hold its lock to read
    // it; a caller must not be one the message thread is waiting for. Without a message manager
    // there is nothing to lock.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
    {
        const juce::MessageManagerLock lock;
        return read();
    }

    return read();
}
} // namespace

StuffRepository::StuffRepository() = default;

// Empties these maps in a fixed order, look-and-feels last, while the other members still exist,
// instead of leaving it to the order of declaration.
StuffRepository::~StuffRepository()
{
    xml.clear();
    drawables.clear();
    lookAndFeels.clear();
}

double StuffRepository::getDisplayScale()
{
    if (cachedDisplayScale.load() == 0.0)
        cachedDisplayScale = readDisplayScale();

    return cachedDisplayScale.load();
}

void StuffRepository::setDisplayScale(double scale)
{
    jassert(scale > 0.0);
    cachedDisplayScale = scale;
}

// Nothing is added until the digest, the directory and the typeface names have all passed, so a
// false return leaves the store as it was. True does not mean that every entry loaded, as refused
// ones are just logged.
bool StuffRepository::loadArchive(const juce::File& archive, const juce::String& expectedMd5Hex,
                                  const juce::StringArray& requiredTypefaces)
{
    if (!archive.existsAsFile())
        return false;

    juce::MemoryBlock data;

    if (!archive.loadFileAsData(data))
        return false;

    // The digest covers the enciphered file, so it must be compared before process changes data in
    // place.
    if (!juce::MD5(data).toHexString().equalsIgnoreCase(expectedMd5Hex))
        return false;

    const auto key = getArchiveKey();
    RC4Cipher(static_cast<const juce::uint8*>(key.getData()), key.getSize(), 0)
        .process(static_cast<juce::uint8*>(data.getData()), data.getSize());

    // Neither the stream nor the ZipFile copies the bytes, so data must outlive both.
    juce::MemoryInputStream stream(data, false);

    // A matching digest over data that does not decipher to a usable archive means the
    // installation and the program disagree (a wrong key, say): refuse it rather than
    // start with an empty store.
    if (ArchiveDirectoryCheck::check(data.getData(), data.getSize()).failed())
        return false;

    juce::ZipFile zip(&stream, false);

    if (zip.getNumEntries() == 0 || !holdsTypefaces(zip, requiredTypefaces))
        return false;

    addArchiveEntries(zip);
    return true;
}

juce::Result StuffRepository::addArchiveData(const juce::MemoryBlock& archive)
{
    const auto checked = ArchiveDirectoryCheck::check(archive.getData(), archive.getSize());

    if (checked.failed())
        return checked;

    juce::MemoryInputStream stream(archive, false);
    juce::ZipFile zip(&stream, false);

    if (zip.getNumEntries() == 0)
        return juce::Result::fail("Not an archive with entries");

    addArchiveEntries(zip);
    return juce::Result::ok();
}

// Compares names alone, so a listed typeface can still be refused by its data check later. An
// empty list passes.
bool StuffRepository::holdsTypefaces(juce::ZipFile& zip, const juce::StringArray& names)
{
    juce::StringArray keys;

    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto& name = zip.getEntry(i)->filename;

        if (isTypefaceFile(name))
            keys.add(entryKey(name));
    }

    for (const auto& name : names)
        if (!keys.contains(withPrefix(name, "/fonts/")))
            return false;

    return true;
}

void StuffRepository::addArchiveEntries(juce::ZipFile& zip)
{
    const auto scale = (float)getDisplayScale();
    juce::Array<int> order;
    int numPreferred = 0;

    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto& name = zip.getEntry(i)->filename;

        if (name.endsWithIgnoreCase("/") ||
            name.fromLastOccurrenceOf("/", false, false).startsWith("."))
            continue;

        const auto base = withoutLastExtension(name);
        const auto is2x = base.endsWith("@2x");
        const auto is1x = base.endsWith("@1x");

        if ((is2x && scale == 2.0f) || (is1x && scale == 1.0f))
        {
            order.insert(0, i);
            ++numPreferred;
        }
        else if (is2x || is1x)
        {
            order.insert(numPreferred, i);
        }
        else
        {
            order.add(i);
        }
    }

    for (const auto index : order)
    {
        const auto& name = zip.getEntry(index)->filename;
        std::unique_ptr<juce::InputStream> stream(zip.createStreamForEntry(index));

        if (stream == nullptr)
            continue;

        if (const auto added = addItem(entryKey(name), name, *stream); added.failed())
            juce::Logger::writeToLog("Interface archive entry " + name +
                                     " refused: " + added.getErrorMessage());
    }
}

juce::Result StuffRepository::addItem(const juce::String& key, const juce::String& fileName,
                                      juce::InputStream& stream)
{
    juce::MemoryBlock bytes;

    // Reading one byte past the limit tells an entry of exactly 64 MiB, which passes, from a
    // longer one, whatever size the directory declared for it.
    if (stream.readIntoMemoryBlock(bytes, (ssize_t)ArchiveDirectoryCheck::maxEntryBytes + 1) >
        (size_t)ArchiveDirectoryCheck::maxEntryBytes)
        return juce::Result::fail("The entry is too large");

    return addBytes(key, fileName, bytes);
}

// The order of the tests decides: "fonts/list.xml" is stored as XML, while "fonts/icon.svg" goes
// to addTypeface, which ignores it. Unknown types are skipped with ok. JPEG names go to addImage
// so that the reader's refusal is reported.
juce::Result StuffRepository::addBytes(const juce::String& key, const juce::String& fileName,
                                       const juce::MemoryBlock& bytes)
{
    if (fileName.endsWithIgnoreCase(".xml"))
        return addXml(key, bytes);

    if (fileName.endsWithIgnoreCase(".png") || fileName.endsWithIgnoreCase(".jpg") ||
        fileName.endsWithIgnoreCase(".jpeg"))
        return addImage(key, fileName, bytes);

    if (fileName.startsWithIgnoreCase("fonts/"))
        return addTypeface(key, fileName, bytes);

    if (isNamedFile(fileName, "points.txt"))
        return addPoints(key, bytes);

    if (isNamedFile(fileName, "rectangles.txt"))
        return addRectangles(key, bytes);

    if (fileName.endsWithIgnoreCase(".svg"))
        return addSvg(key, bytes);

    return juce::Result::ok();
}

juce::Result StuffRepository::addXml(const juce::String& key, const juce::MemoryBlock& bytes)
{
    auto result = juce::Result::ok();

    // When no element comes back, an earlier one under the key stays in place; a good one replaces
    // it, so pointers from getXml must not be kept across loads.
    if (auto element = XmlTextGuard::parse(bytes.getData(), bytes.getSize(), result))
        xml[key] = std::move(element);

    return result;
}

juce::Result StuffRepository::addImage(const juce::String& key, const juce::String& fileName,
                                       const juce::MemoryBlock& bytes)
{
    const auto imageKey = key.upToLastOccurrenceOf("@", false, false);

    // The first picture under a key wins: archive loading offers the display's own scale
    // first.
    if (images.count(imageKey) != 0)
        return juce::Result::ok();

    auto result = juce::Result::ok();
    auto image = CheckedImageReader::read(bytes.getData(), bytes.getSize(), result);

    // A refused picture does not take the key, so one of another scale can still fill it.
    if (image.isNull())
        return result;

    const auto fileScale = parseImageScale(fileName);
    const auto displayScale = (int)std::nearbyint(getDisplayScale());

    // With a file scale of 0 the picture is used as it is. A file scale of 1 at a display scale of
    // 2 gives a factor of 2; a display at 1.5 counts as 2, as nearbyint rounds halves to even by
    // default.
    if (fileScale != 0 && fileScale != displayScale)
        image = resampled(image, (double)displayScale / (double)fileScale);

    images.emplace(imageKey, SpriteImage(image, displayScale));
    return juce::Result::ok();
}

juce::Result StuffRepository::addTypeface(const juce::String& key, const juce::String& fileName,
                                          const juce::MemoryBlock& bytes)
{
    if (fileName.endsWithIgnoreCase(".bin"))
    {
        // The data must pass before the CustomTypeface constructor parses it; the counted pointer
        // in setTypeface then takes over the new object.
        const auto checked =
            TypefaceDataCheck::checkSerialisedTypeface(bytes.getData(), bytes.getSize());

        if (checked.failed())
            return checked;

        juce::MemoryInputStream stream(bytes, false);
        setTypeface(key, new juce::CustomTypeface(stream));
    }
    else if (fileName.endsWithIgnoreCase(".ttf") || fileName.endsWithIgnoreCase(".otf"))
    {
        const auto checked = TypefaceDataCheck::checkFontFile(bytes.getData(), bytes.getSize());

        if (checked.failed())
            return checked;

        setTypeface(key, juce::Typeface::createSystemTypefaceFor(bytes.getData(), bytes.getSize()));
    }

    return juce::Result::ok();
}

juce::Result StuffRepository::addPoints(const juce::String& key, const juce::MemoryBlock& bytes)
{
    // In the file "panel/points.txt", the line "knob: 12, 34" stores the point (12, 34) as
    // "/panel/knob".
    const auto prefix = key.upToLastOccurrenceOf("/", true, false);
    juce::StringArray lines;

    if (!readDefinitions(bytes, lines))
        return juce::Result::fail("The text is not valid UTF-8");

    // Collected apart so that one bad line refuses the whole file and leaves points unchanged. Of
    // repeated names the last counts, within a file and across files.
    std::map<juce::String, juce::Point<int>> read;

    for (const auto& line : lines)
    {
        const auto colon = line.indexOfChar(':');
        const auto comma = line.indexOfChar(colon, ',');
        juce::Point<int> point;

        if (!readCoordinate(line.substring(colon + 1, comma).trim(), point.x) ||
            !readCoordinate(line.substring(comma + 1).trim(), point.y))
            return badDefinition(line);

        read[prefix + line.substring(0, colon).trim()] = point;
    }

    for (const auto& [name, point] : read)
        points[name] = point;

    return juce::Result::ok();
}

juce::Result StuffRepository::addRectangles(const juce::String& key, const juce::MemoryBlock& bytes)
{
    const auto prefix = key.upToLastOccurrenceOf("/", true, false);
    juce::StringArray lines;

    if (!readDefinitions(bytes, lines))
        return juce::Result::fail("The text is not valid UTF-8");

    std::map<juce::String, juce::Rectangle<int>> read;

    for (const auto& line : lines)
    {
        const auto colon = line.indexOfChar(':');
        const auto tokens = juce::StringArray::fromTokens(line.substring(colon + 1), ",", "");
        int values[4] = {};

        // A token that is absent reads as an empty string and so as 0, while tokens past the
        // fourth are ignored.
        for (int i = 0; i < 4; ++i)
            if (!readCoordinate(tokens[i], values[i]))
                return badDefinition(line);

        read[prefix + line.substring(0, colon).trim()] = {values[0], values[1], values[2],
                                                          values[3]};
    }

    for (const auto& [name, rectangle] : read)
        rectangles[name] = rectangle;

    return juce::Result::ok();
}

juce::Result StuffRepository::addSvg(const juce::String& key, const juce::MemoryBlock& bytes)
{
    auto result = juce::Result::ok();
    auto element = XmlTextGuard::parse(bytes.getData(), bytes.getSize(), result);

    if (element == nullptr)
        return result;

    const auto checked = VectorDrawingCheck::check(*element);

    // The drawable must be made before the element is moved away below. The XML is stored even
    // when the check fails, so getXml can find a drawing that getDrawable does not, and the
    // failure is still returned.
    if (checked.wasOk())
        if (auto drawable = juce::Drawable::createFromSVG(*element))
            drawables[key] = std::move(drawable);

    xml[key] = std::move(element);
    return checked;
}

bool StuffRepository::hasImage(const juce::String& key) const
{
    return getImage(key) != nullptr;
}

const SpriteImage* StuffRepository::getImage(const juce::String& name) const
{
    return findIn(images, withPrefix(name, "/images/"));
}

const juce::XmlElement* StuffRepository::getXml(const juce::String& key) const
{
    const auto* element = findIn(xml, key);
    return element != nullptr ? element->get() : nullptr;
}

const juce::Point<int>* StuffRepository::getPoint(const juce::String& key) const
{
    return findIn(points, key);
}

const juce::Rectangle<int>* StuffRepository::getRectangle(const juce::String& key) const
{
    return findIn(rectangles, key);
}

void StuffRepository::setTypeface(const juce::String& key, const juce::Typeface::Ptr& typeface)
{
    typefaces[key] = typeface;
}

juce::Typeface::Ptr StuffRepository::getTypeface(const juce::String& name) const
{
    const auto* typeface = findIn(typefaces, withPrefix(name, "/fonts/"));
    return typeface != nullptr ? *typeface : nullptr;
}

juce::Drawable* StuffRepository::getDrawable(const juce::String& key) const
{
    const auto* drawable = findIn(drawables, key);
    return drawable != nullptr ? drawable->get() : nullptr;
}

// The store takes ownership, so an object must not be added under two keys. Null empties the slot.
void StuffRepository::addLookAndFeel(const juce::String& key, juce::LookAndFeel* lookAndFeel)
{
    auto& slot = lookAndFeels[key];

    // Resetting a slot to the object it already holds would delete that object and leave the slot
    // pointing at it.
    if (slot.get() != lookAndFeel)
        slot.reset(lookAndFeel);
}

juce::LookAndFeel* StuffRepository::getLookAndFeel(const juce::String& key) const
{
    const auto* lookAndFeel = findIn(lookAndFeels, key);
    return lookAndFeel != nullptr ? lookAndFeel->get() : nullptr;
}
} // namespace kp

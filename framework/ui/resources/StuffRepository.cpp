#include "framework/ui/resources/StuffRepository.h"

#include "framework/ui/resources/ArchiveKey.h"
#include "framework/ui/resources/RC4Cipher.h"

#include <juce_cryptography/juce_cryptography.h>

#include <atomic>
#include <cmath>

namespace kp
{
namespace
{
std::atomic<double> cachedDisplayScale{0.0};

juce::String withoutLastExtension(const juce::String& name)
{
    return name.upToLastOccurrenceOf(".", false, false);
}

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
    blank ones left out.
*/
juce::StringArray readDefinitions(juce::InputStream& stream)
{
    juce::StringArray lines;

    while (!stream.isExhausted())
    {
        const auto line = stream.readNextLine().upToFirstOccurrenceOf("#", false, false).trim();

        if (line.isNotEmpty())
            lines.add(line);
    }

    return lines;
}

juce::Image resampled(const juce::Image& source, double factor)
{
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

    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
    {
        const juce::MessageManagerLock lock;
        return read();
    }

    return read();
}
} // namespace

StuffRepository::StuffRepository() = default;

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

bool StuffRepository::loadArchive(const juce::File& archive, const juce::String& expectedMd5Hex,
                                  const juce::StringArray& requiredTypefaces)
{
    if (!archive.existsAsFile())
        return false;

    juce::MemoryBlock data;

    if (!archive.loadFileAsData(data))
        return false;

    if (!juce::MD5(data).toHexString().equalsIgnoreCase(expectedMd5Hex))
        return false;

    const auto key = getArchiveKey();
    RC4Cipher(static_cast<const juce::uint8*>(key.getData()), key.getSize(), 0)
        .process(static_cast<juce::uint8*>(data.getData()), data.getSize());

    juce::MemoryInputStream stream(data, false);
    juce::ZipFile zip(&stream, false);

    // A matching digest over data that does not decipher to a usable archive means the
    // installation and the program disagree (a wrong key, say): refuse it rather than
    // start with an empty store.
    if (zip.getNumEntries() == 0 || !holdsTypefaces(zip, requiredTypefaces))
        return false;

    addArchiveEntries(zip);
    return true;
}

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

        if (stream != nullptr)
            addItem(entryKey(name), name, *stream);
    }
}

void StuffRepository::addItem(const juce::String& key, const juce::String& fileName,
                              juce::InputStream& stream)
{
    if (fileName.endsWithIgnoreCase(".xml"))
    {
        if (auto element = juce::XmlDocument::parse(stream.readEntireStreamAsString()))
            xml[key] = std::move(element);
    }
    else if (fileName.endsWithIgnoreCase(".png") || fileName.endsWithIgnoreCase(".jpg") ||
             fileName.endsWithIgnoreCase(".jpeg"))
    {
        addImage(key, fileName, stream);
    }
    else if (fileName.startsWithIgnoreCase("fonts/"))
    {
        addTypeface(key, fileName, stream);
    }
    else if (isNamedFile(fileName, "points.txt"))
    {
        addPoints(key, stream);
    }
    else if (isNamedFile(fileName, "rectangles.txt"))
    {
        addRectangles(key, stream);
    }
    else if (fileName.endsWithIgnoreCase(".svg"))
    {
        addSvg(key, stream);
    }
}

void StuffRepository::addImage(const juce::String& key, const juce::String& fileName,
                               juce::InputStream& stream)
{
    const auto imageKey = key.upToLastOccurrenceOf("@", false, false);

    // The first picture under a key wins: archive loading offers the display's own scale
    // first.
    if (images.count(imageKey) != 0)
        return;

    auto image = juce::ImageFileFormat::loadFrom(stream);

    if (image.isNull())
        return;

    const auto fileScale = parseImageScale(fileName);
    const auto displayScale = (int)std::nearbyint(getDisplayScale());

    if (fileScale != 0 && fileScale != displayScale)
        image = resampled(image, (double)displayScale / (double)fileScale);

    images.emplace(imageKey, SpriteImage(image, displayScale));
}

void StuffRepository::addTypeface(const juce::String& key, const juce::String& fileName,
                                  juce::InputStream& stream)
{
    if (fileName.endsWithIgnoreCase(".bin"))
    {
        setTypeface(key, new juce::CustomTypeface(stream));
    }
    else if (fileName.endsWithIgnoreCase(".ttf") || fileName.endsWithIgnoreCase(".otf"))
    {
        juce::MemoryBlock data;
        stream.readIntoMemoryBlock(data);
        setTypeface(key, juce::Typeface::createSystemTypefaceFor(data.getData(), data.getSize()));
    }
}

void StuffRepository::addPoints(const juce::String& key, juce::InputStream& stream)
{
    const auto prefix = key.upToLastOccurrenceOf("/", true, false);

    for (const auto& line : readDefinitions(stream))
    {
        const auto colon = line.indexOfChar(':');
        const auto comma = line.indexOfChar(colon, ',');
        const auto name = line.substring(0, colon).trim();
        const auto x = line.substring(colon + 1, comma).trim().getIntValue();
        const auto y = line.substring(comma + 1).trim().getIntValue();
        points[prefix + name] = {x, y};
    }
}

void StuffRepository::addRectangles(const juce::String& key, juce::InputStream& stream)
{
    const auto prefix = key.upToLastOccurrenceOf("/", true, false);

    for (const auto& line : readDefinitions(stream))
    {
        const auto colon = line.indexOfChar(':');
        const auto name = line.substring(0, colon).trim();
        const auto tokens = juce::StringArray::fromTokens(line.substring(colon + 1), ",", "");
        rectangles[prefix + name] = {tokens[0].getIntValue(), tokens[1].getIntValue(),
                                     tokens[2].getIntValue(), tokens[3].getIntValue()};
    }
}

void StuffRepository::addSvg(const juce::String& key, juce::InputStream& stream)
{
    auto element = juce::XmlDocument::parse(stream.readEntireStreamAsString());

    if (element == nullptr)
        return;

    if (auto drawable = juce::Drawable::createFromSVG(*element))
        drawables[key] = std::move(drawable);

    xml[key] = std::move(element);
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

void StuffRepository::addLookAndFeel(const juce::String& key, juce::LookAndFeel* lookAndFeel)
{
    auto& slot = lookAndFeels[key];

    if (slot.get() != lookAndFeel)
        slot.reset(lookAndFeel);
}

juce::LookAndFeel* StuffRepository::getLookAndFeel(const juce::String& key) const
{
    const auto* lookAndFeel = findIn(lookAndFeels, key);
    return lookAndFeel != nullptr ? lookAndFeel->get() : nullptr;
}
} // namespace kp

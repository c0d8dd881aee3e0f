/*
 * Holds the fields that parameters share and saves or loads one value as XML. createXml writes
 * getValue, and loadFromXml checks tag, name and number before it calls setValue, so a derived
 * class takes part by overriding those two and getDefaultValue. The other value methods answer
 * neutrally, for classes that lack that form of value. Engine index, non-preset flag and host
 * index base can change only until an owner is set.
 */
#include "framework/core/parameters/Parameter.h"

#include <limits>
#include <optional>

namespace kp
{
namespace
{
const juce::Identifier parameterTag{"parameter"};
const juce::Identifier nameAttribute{"name"};
const juce::Identifier userValueAttribute{"user_value"};

/** The number a whole text holds (surrounding blanks allowed), or nothing for other text.
    "nan" and "inf" are numbers here. */
std::optional<double> parseNumber(const juce::String& text)
{
    const auto start = text.getCharPointer().findEndOfWhitespace();
    auto end = start;
    const auto value = juce::CharacterFunctions::readDoubleValue(end);

    // end stops behind the number, so both sides are checked: "0.5 " is accepted, "0.5x" leaves
    // the x unread and is refused, and a blank text leaves end at start.
    if (end == start || !end.findEndOfWhitespace().isEmpty())
        return std::nullopt;

    return value;
}

/** A stored number as a float: NaN gives the fallback, anything beyond the float range the
    largest float of its sign. */
float toFiniteFloat(double value, float fallback)
{
    if (std::isnan(value))
        return fallback;

    // The limit is applied in double, before the cast, because converting a double beyond the
    // float range is undefined; 1e300 becomes the largest float.
    constexpr auto largest = (double)std::numeric_limits<float>::max();
    return (float)juce::jlimit(-largest, largest, value);
}
} // namespace

Parameter::Parameter(int hostIndex_, const juce::String& id_, const juce::String& name_,
                     const juce::String& group_)
    : id(id_), name(name_), hostIndex(hostIndex_), group(group_)
{
}

// owner stays at its null default, so a copy can be configured again until an effect takes it. A
// new field must be added to this list by hand, or copies lose it.
Parameter::Parameter(const Parameter& other)
    : id(other.id), name(other.name), hostIndex(other.hostIndex), savedInState(other.savedInState),
      nonPreset(other.nonPreset), group(other.group), properties(other.properties),
      engineIndex(other.engineIndex)
{
}

Parameter::~Parameter() = default;

juce::XmlElement* Parameter::createXml() const
{
    auto* xml = new juce::XmlElement(parameterTag);
    xml->setAttribute(nameAttribute, id);
    xml->setAttribute(userValueAttribute, (double)getValue());
    return xml;
}

juce::Result Parameter::loadFromXml(const juce::XmlElement& xml)
{
    // The tag is compared without regard to case, the name below exactly.
    if (!xml.getTagName().equalsIgnoreCase(parameterTag.toString()))
        return juce::Result::fail("wrong parameter tag");

    const auto storedName = xml.getStringAttribute(nameAttribute);

    if (storedName != id)
        return juce::Result::fail("wrong name: expected \"" + id + "\", got \"" + storedName +
                                  "\"");

    // getStringAttribute gives an empty text for a missing attribute, so absence is tested first
    // to report it apart from a bad number.
    if (!xml.hasAttribute(userValueAttribute.toString()))
        return juce::Result::fail("missing \"user_value\" attribute");

    const auto text = xml.getStringAttribute(userValueAttribute);
    const auto number = parseNumber(text);

    if (!number.has_value())
        return juce::Result::fail("invalid \"user_value\" attribute: \"" + text + "\"");

    // The result of setValue is ignored: an element holding the current value loads successfully
    // although nothing changes.
    setValue(toFiniteFloat(*number, getDefaultValue()));
    return juce::Result::ok();
}

// In this and the following setters, false tells the caller that nothing changed, so there is
// nothing to notify.
bool Parameter::setBoolValue(bool)
{
    return false;
}

bool Parameter::setNormalisedValue(float)
{
    return false;
}

bool Parameter::setValue(float)
{
    return false;
}

bool Parameter::setIndex(int)
{
    return false;
}

bool Parameter::setMode(int)
{
    return false;
}

bool Parameter::setStringValue(const juce::String&)
{
    return false;
}

bool Parameter::setBinaryValue(const juce::MemoryBlock&)
{
    return false;
}

bool Parameter::getBoolValue() const
{
    return false;
}

float Parameter::getNormalisedValue() const
{
    return 0.0f;
}

float Parameter::getValue() const
{
    return 0.0f;
}

int Parameter::getIndex() const
{
    return 0;
}

int Parameter::getNumSteps() const
{
    return 0;
}

int Parameter::getMode() const
{
    return 0;
}

juce::String Parameter::getStringValue() const
{
    return {};
}

juce::MemoryBlock Parameter::getBinaryValue() const
{
    return {};
}

bool Parameter::getDefaultBoolValue() const
{
    return false;
}

float Parameter::getDefaultNormalisedValue() const
{
    return 0.0f;
}

float Parameter::getDefaultValue() const
{
    return 0.0f;
}

int Parameter::getDefaultIndex() const
{
    return 0;
}

juce::String Parameter::getValueText(bool) const
{
    return {};
}

juce::String Parameter::getUnit() const
{
    return {};
}

juce::String Parameter::getTextForIndex(int) const
{
    return {};
}

void Parameter::effectAssigned() {}

void Parameter::setEngineIndex(int newEngineIndex) noexcept
{
    if (owner == nullptr)
        engineIndex = newEngineIndex;
}

void Parameter::setNonPreset(bool isNonPresetParameter) noexcept
{
    if (owner == nullptr)
        nonPreset = isNonPresetParameter;
}

// Calls add up: host index 3 becomes 103 after a base of 100 and 203 after a second one, while -1
// stays -1.
void Parameter::addHostIndexBase(int base) noexcept
{
    if (owner == nullptr && hostIndex >= 0)
        hostIndex += base;
}
} // namespace kp

/*
 * Keeps an effect's parameters in order and by id, arranges their ids in named groups, and
 * converts the effect to and from XML. Both addParameter() and clone() pass through adopt(), which
 * keeps the ordered list and the id map in step. Saving writes the parameters that belong in the
 * state, and loading looks each stored one up by name, so stored order does not matter and
 * parameters absent from the XML keep their values.
 */
#include "framework/core/setup/Effect.h"

namespace kp
{
namespace
{
const juce::Identifier effectTag{"effect"};
const juce::Identifier parametersTag{"parameters"};
const juce::String parameterTag{"parameter"};
const juce::Identifier idAttribute{"id"};
const juce::Identifier nameAttribute{"name"};

// An effect renamed from the older class id still accepts, without reading it, state
// stored under that id.
const juce::String renamedEffectId{"TA_NEWDRAVEK"};
const juce::String formerEffectId{"TA_DRAVEK"};

// Looks at direct children only and returns the first match, or null.
const juce::XmlElement* findChildIgnoringCase(const juce::XmlElement& xml, const juce::String& tag)
{
    for (const auto* child : xml.getChildIterator())
        if (child->getTagName().equalsIgnoreCase(tag))
            return child;

    return nullptr;
}
} // namespace

Effect::Effect(const juce::String& id_, const juce::String& name_, int engineType_,
               const juce::String& categoryId_)
    : id(id_), name(name_), engineType(engineType_), categoryId(categoryId_)
{
}

Effect::~Effect() = default;

void Effect::addGroup(const juce::String& groupName, const juce::String& displayName)
{
    auto group = std::make_shared<Group>();
    group->name = groupName;
    group->displayName = displayName;
    // The map and the ordered list share one Group object, so ids added through the map show up in
    // getGroup(). The map takes its copy first because the next line moves the pointer away.
    groupMap[groupName] = group;
    groupOrder.push_back(std::move(group));
}

Effect::Group& Effect::findOrCreateGroup(const juce::String& groupName)
{
    // A group first mentioned by addParameter() uses its name as display name too; call addGroup()
    // earlier to give it another.
    if (groupMap.count(groupName) == 0)
        addGroup(groupName, groupName);

    return *groupMap[groupName];
}

void Effect::addParameter(Parameter* parameter, const juce::String& group)
{
    jassert(parameter != nullptr && findParameter(parameter->getId()) == nullptr);

    if (parameter->owner == nullptr)
    {
        // The owner is set before effectAssigned(), so the hook can already use it. A parameter
        // that has an owner keeps it and is not notified again.
        parameter->owner = this;
        parameter->effectAssigned();
    }

    adopt(parameter);
    findOrCreateGroup(group).parameterIds.add(parameter->getId());
}

void Effect::adopt(Parameter* parameter)
{
    parameters.add(parameter);
    parameterMap[parameter->getId()] = parameter;
}

Effect* Effect::clone() const
{
    auto* copy = new Effect(id, name, engineType, categoryId);
    copy->properties = properties;
    // Copies pointers, not groups: the clone and the original share their Group objects, so groups
    // should be complete before cloning.
    copy->groupMap = groupMap;
    copy->groupOrder = groupOrder;

    for (const auto* parameter : parameters)
    {
        auto* parameterCopy = parameter->clone();
        // addParameter() is avoided here because the shared groups already list these ids and
        // would receive them twice.
        parameterCopy->owner = copy;
        parameterCopy->effectAssigned();
        copy->adopt(parameterCopy);
    }

    return copy;
}

Parameter* Effect::findParameter(const juce::String& parameterId) const
{
    const auto found = parameterMap.find(parameterId);
    return found != parameterMap.end() ? found->second : nullptr;
}

Parameter* Effect::getParameter(int index) const
{
    jassert(juce::isPositiveAndBelow(index, parameters.size()));
    return parameters[index];
}

int Effect::getNumParameters() const
{
    return parameters.size();
}

const Effect::Group& Effect::getGroup(int index) const
{
    jassert(juce::isPositiveAndBelow(index, getNumGroups()));
    return *groupOrder[(size_t)index];
}

juce::XmlElement* Effect::createXml() const
{
    auto* xml = new juce::XmlElement(effectTag);
    xml->setAttribute(idAttribute, id);

    auto* parametersXml = new juce::XmlElement(parametersTag);

    // Parameters left out here are simply absent from the XML, which loadFromXml() accepts. The
    // caller owns the returned tree, including the children added to it.
    for (const auto* parameter : parameters)
        if (parameter->isSavedInState())
            parametersXml->addChildElement(parameter->createXml());

    xml->addChildElement(parametersXml);
    return xml;
}

juce::Result Effect::loadFromXml(const juce::XmlElement& xml, int flags)
{
    const auto storedId = xml.getStringAttribute(idAttribute);

    if (storedId != id)
    {
        if (id == renamedEffectId && storedId == formerEffectId)
            return juce::Result::ok();

        return juce::Result::fail("Mismatching class id: \"" + id + "\" expected, got \"" +
                                  storedId + "\" instead ");
    }

    const auto* parametersXml = findChildIgnoringCase(xml, parametersTag.toString());

    // Without a parameter list the load succeeds and changes nothing.
    if (parametersXml == nullptr)
        return juce::Result::ok();

    const auto isPresetLoad = (flags & presetLoadFlag) != 0;

    for (const auto* child : parametersXml->getChildIterator())
    {
        if (!child->getTagName().equalsIgnoreCase(parameterTag))
            continue;

        if (!child->hasAttribute(nameAttribute.toString()))
            return juce::Result::fail(
                "Parameter is missing its \"name\" attribute, which is required");

        auto* parameter = findParameter(child->getStringAttribute(nameAttribute));

        // Unknown names are skipped, so state with parameters this effect lacks still loads. A
        // preset load also leaves non-preset parameters at their current values.
        if (parameter == nullptr || (isPresetLoad && parameter->isNonPreset()))
            continue;

        const auto result = parameter->loadFromXml(*child);

        // Stops at the first failure; parameters loaded before it keep their new values, as
        // nothing is rolled back.
        if (result.failed())
            return result;
    }

    return juce::Result::ok();
}
} // namespace kp

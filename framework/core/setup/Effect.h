#pragma once

#include "framework/core/parameters/Parameter.h"

#include <map>
#include <memory>
#include <vector>

namespace kp
{
/** The parameter set of one effect: id, display name, the DSP engine type it runs on, and its
    parameters in a fixed order and by id, sorted into named groups. It writes and reads the
    parameter values as the element "effect". Message thread only. */
class Effect
{
public:
    /** A named list of parameter ids. Clones of an effect share its group records. */
    struct Group
    {
        juce::String name;
        juce::String displayName;
        juce::StringArray parameterIds;
    };

    /** Bit of loadFromXml's flags: the element is a preset, so non-preset parameters are
        left alone. */
    static constexpr int presetLoadFlag = 1;

    /** An effect without groups or parameters. engineType is the effect registry's model type;
        an empty categoryId is the catalog's unnamed category. */
    Effect(const juce::String& id, const juce::String& name, int engineType,
           const juce::String& categoryId);
    virtual ~Effect();

    /** Appends an empty group; a second group of the same name replaces the first by name. */
    void addGroup(const juce::String& name, const juce::String& displayName);

    /** Takes ownership of parameter and appends it to the order and to the group (which is
        created, displayed by its name, when the effect does not have it yet). An unowned
        parameter becomes this effect's and is told so. */
    void addParameter(Parameter* parameter, const juce::String& group);

    /** A new plain Effect, owned by the caller, with the same fields and group records and a
        clone of every parameter, each owned by the new effect. */
    Effect* clone() const;

    /** The parameter with that id, or null. */
    Parameter* findParameter(const juce::String& parameterId) const;
    /** The parameter at index, within 0..getNumParameters()-1. */
    Parameter* getParameter(int index) const;
    int getNumParameters() const;

    const juce::String& getId() const noexcept { return id; }
    const juce::String& getName() const noexcept { return name; }
    int getEngineType() const noexcept { return engineType; }
    const juce::String& getCategoryId() const noexcept { return categoryId; }
    /** Free properties, copied by clone; key names are case-sensitive. */
    juce::PropertySet& getProperties() noexcept { return properties; }

    /** The groups in order of creation. */
    int getNumGroups() const noexcept { return (int)groupOrder.size(); }
    const Group& getGroup(int index) const;

    /** A new element "effect" with the attribute "id" and a child "parameters" holding the
        element of every parameter that is saved in the state, in order; the caller owns it. */
    juce::XmlElement* createXml() const;

    /** Sets the parameters from an "effect" element of this effect's id. Unknown names are
        ignored, parameters not mentioned keep their values, and with presetLoadFlag in flags
        non-preset parameters are skipped. On a failure the values read before it stay set.
        Nothing is sent to an engine. */
    juce::Result loadFromXml(const juce::XmlElement& xml, int flags);

private:
    void adopt(Parameter* parameter);
    Group& findOrCreateGroup(const juce::String& groupName);

    juce::PropertySet properties{false};
    juce::String id;
    juce::String name;
    int engineType;
    juce::String categoryId;
    juce::OwnedArray<Parameter> parameters;
    std::map<juce::String, Parameter*> parameterMap;
    std::map<juce::String, std::shared_ptr<Group>> groupMap;
    std::vector<std::shared_ptr<Group>> groupOrder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Effect)
};
} // namespace kp

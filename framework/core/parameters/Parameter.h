#pragma once

#include <juce_core/juce_core.h>

namespace kp
{
class Effect;

/** One value that a user, a host or a preset can set, owned by an Effect.

    A parameter keeps its current and default value and converts between its plain value (in
    its own unit), its normalised value (0..1, for hosts, widgets and the undo history), its
    choice index and its display text. It saves itself as the element "parameter" with the
    attributes "name" (the id) and "user_value" (the plain value).

    Setters return whether the stored value changed and notify nobody; whoever changes a
    parameter tells the listeners. Message thread only. */
class Parameter
{
public:
    /** A parameter with no owner, saved in the state, not a non-preset parameter and with no
        engine index. A host index of -1 means that the host does not see the parameter. */
    Parameter(int hostIndex, const juce::String& id, const juce::String& name,
              const juce::String& group);
    virtual ~Parameter();

    /** A copy of every field but the owner; the caller owns it. */
    virtual Parameter* clone() const = 0;
    /** The class's type id (2..9). */
    virtual int getType() const = 0;
    /** True when the parameter has a normalised form. */
    virtual bool isNormalisable() const = 0;
    /** True when the parameter has a finite number of values. */
    virtual bool isDiscrete() const = 0;

    /** A new element "parameter" with "name" = the id and "user_value" = getValue(); the
        caller owns it. */
    virtual juce::XmlElement* createXml() const;
    /** Sets the value from an element written by createXml. Fails on a wrong tag, another
        name, or a missing or non-numeric "user_value", leaving the value unchanged. A NaN gives
        the default value; other values are limited to the parameter's range by setValue. */
    virtual juce::Result loadFromXml(const juce::XmlElement& xml);

    virtual bool setBoolValue(bool value);
    virtual bool setNormalisedValue(float normalisedValue);
    /** Sets the plain value, in the parameter's own unit. */
    virtual bool setValue(float value);
    virtual bool setIndex(int index);
    virtual bool setMode(int mode);
    virtual bool setStringValue(const juce::String& value);
    virtual bool setBinaryValue(const juce::MemoryBlock& value);

    virtual bool getBoolValue() const;
    virtual float getNormalisedValue() const;
    /** The plain value, in the parameter's own unit. */
    virtual float getValue() const;
    virtual int getIndex() const;
    virtual int getNumSteps() const;
    virtual int getMode() const;
    virtual juce::String getStringValue() const;
    virtual juce::MemoryBlock getBinaryValue() const;

    virtual bool getDefaultBoolValue() const;
    virtual float getDefaultNormalisedValue() const;
    virtual float getDefaultValue() const;
    virtual int getDefaultIndex() const;

    /** The current value as display text, optionally with its unit. */
    virtual juce::String getValueText(bool withUnit) const;
    virtual juce::String getUnit() const;
    virtual juce::String getTextForIndex(int index) const;

    /** Called once an effect has taken the parameter; the owner is set by then. */
    virtual void effectAssigned();

    const juce::String& getId() const noexcept { return id; }
    const juce::String& getName() const noexcept { return name; }
    const juce::String& getGroup() const noexcept { return group; }
    int getHostIndex() const noexcept { return hostIndex; }
    int getEngineIndex() const noexcept { return engineIndex; }
    bool isSavedInState() const noexcept { return savedInState; }
    bool isNonPreset() const noexcept { return nonPreset; }
    /** The effect that owns the parameter, null until one takes it. */
    Effect* getOwner() const noexcept { return owner; }
    /** Free properties, copied with the parameter; key names are case-sensitive. */
    juce::PropertySet& getProperties() noexcept { return properties; }
    const juce::PropertySet& getProperties() const noexcept { return properties; }

    /** Only parameters saved in the state are written by Effect::createXml and can make the
        state dirty. */
    void setSavedInState(bool shouldBeSaved) noexcept { savedInState = shouldBeSaved; }

    /** Configuration that takes effect only while the parameter has no owner. */
    void setEngineIndex(int newEngineIndex) noexcept;
    /** A non-preset parameter is skipped when a preset is loaded into its effect. */
    void setNonPreset(bool isNonPresetParameter) noexcept;
    /** Adds base to a non-negative host index. */
    void addHostIndexBase(int base) noexcept;

protected:
    /** Copies every field but the owner. */
    Parameter(const Parameter& other);

private:
    friend class Effect;

    juce::String id;
    juce::String name;
    int hostIndex;
    bool savedInState = true;
    bool nonPreset = false;
    juce::String group;
    juce::PropertySet properties{false};
    int engineIndex = -1;
    Effect* owner = nullptr;

    Parameter& operator=(const Parameter&) = delete;
    JUCE_LEAK_DETECTOR(Parameter)
};
} // namespace kp

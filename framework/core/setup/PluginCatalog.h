#pragma once

#include "framework/core/setup/Effect.h"

#include <map>

namespace kp
{
/** The master copy of every effect a product offers, sorted into categories, and the map from
    host index to parameter. Setups take their own copies with createEffect. Built once and
    then only read; message thread only. */
class PluginCatalog
{
public:
    /** A catalog entry: an effect with one unnamed group, which adds its host-index base to
        the host index of every unowned parameter added to it. */
    class CatalogEffect : public Effect
    {
    public:
        CatalogEffect(const juce::String& id, const juce::String& name, int hostIndexBase,
                      int engineType, const juce::String& categoryId);

        int getHostIndexBase() const noexcept { return hostIndexBase; }

        /** Adds the host-index base to the parameter's non-negative host index while it has no
            owner, then adds it as Effect::addParameter does. Call it through a CatalogEffect:
            Effect::addParameter does not apply the base. */
        void addParameter(Parameter* parameter, const juce::String& group);

    private:
        int hostIndexBase;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CatalogEffect)
    };

    /** A registered effect and one of its parameters; both null when nothing is registered. */
    struct HostParameter
    {
        Effect* effect = nullptr;
        Parameter* parameter = nullptr;
    };

    /** One category per name (names equal ignoring case make one category with the first
        spelling as id and the last as display name), then the unnamed category "". */
    explicit PluginCatalog(const juce::StringArray& categoryNames);
    virtual ~PluginCatalog();

    /** Takes ownership of effect and registers it under its id and in its category (which is
        created when the catalog does not have it yet), and maps the host index of each of its
        parameters; among parameters sharing a host index the first in order is mapped. */
    void addEffect(Effect* effect);

    bool hasEffect(const juce::String& id) const;
    /** A clone of the registered effect, owned by the caller; null for an unknown id. */
    Effect* createEffect(const juce::String& id) const;

    /** The registered effect ids in order of registration. */
    const juce::StringArray& getEffectIds() const noexcept { return effectIds; }

    /** The category ids in order of creation; the unnamed category is "". */
    const juce::StringArray& getCategoryIds() const noexcept { return categoryIds; }
    /** The display name of a category, empty for an unknown id. */
    juce::String getCategoryName(const juce::String& categoryId) const;
    /** The ids of the effects in a category, in order of registration. */
    juce::StringArray getCategoryEffectIds(const juce::String& categoryId) const;

    /** The registered parameter with that host index. */
    HostParameter getHostParameter(int hostIndex) const;
    /** The highest host index registered, -1 when there is none. */
    int getHighestHostIndex() const noexcept { return highestHostIndex; }

private:
    struct Category
    {
        juce::String id;
        juce::String name;
        juce::StringArray effectIds;
    };

    Category& findOrCreateCategory(const juce::String& categoryId);
    void mapHostIndices(Effect& effect);

    std::map<juce::String, Category> categories;
    juce::StringArray categoryIds;
    juce::OwnedArray<Effect> effects;
    std::map<juce::String, Effect*> effectMap;
    juce::StringArray effectIds;
    std::map<int, HostParameter> hostParameters;
    int highestHostIndex = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PluginCatalog)
};
} // namespace kp

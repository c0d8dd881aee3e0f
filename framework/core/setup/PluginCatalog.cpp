/*
 * Keeps a product's master effects in an owning array, with lookups by id, category and host index
 * that hold ids or raw pointers into it. addEffect fills these together, so a parameter added to
 * an effect after that has no entry in the host-index map. createEffect hands out clones, while
 * getHostParameter returns pointers to the masters themselves.
 */
#include "framework/core/setup/PluginCatalog.h"

namespace kp
{
PluginCatalog::CatalogEffect::CatalogEffect(const juce::String& id, const juce::String& name,
                                            int hostIndexBase_, int engineType,
                                            const juce::String& categoryId)
    : Effect(id, name, engineType, categoryId), hostIndexBase(hostIndexBase_)
{
    addGroup({}, {});
}

void PluginCatalog::CatalogEffect::addParameter(Parameter* parameter, const juce::String& group)
{
    // The base has to go on first: Effect::addParameter gives the parameter an owner, and an owned
    // parameter no longer takes the base.
    parameter->addHostIndexBase(hostIndexBase);
    Effect::addParameter(parameter, group);
}

PluginCatalog::PluginCatalog(const juce::StringArray& categoryNames)
{
    for (const auto& categoryName : categoryNames)
    {
        // The search ignores case: for "Delay" then "delay", the second finds the first, so one
        // category remains with id "Delay" and name "delay".
        const auto existing = categoryIds.indexOf(categoryName, true);

        if (existing >= 0)
            categories[categoryIds[existing]].name = categoryName;
        else
            findOrCreateCategory(categoryName);
    }

    findOrCreateCategory({});
}

PluginCatalog::~PluginCatalog() = default;

PluginCatalog::Category& PluginCatalog::findOrCreateCategory(const juce::String& categoryId)
{
    const auto found = categories.find(categoryId);

    if (found != categories.end())
        return found->second;

    categoryIds.add(categoryId);
    // The returned reference stays valid as categories are added, because std::map does not move
    // its elements.
    return categories[categoryId] = Category{categoryId, categoryId, {}};
}

void PluginCatalog::addEffect(Effect* effect)
{
    jassert(effect != nullptr && !hasEffect(effect->getId()));

    effects.add(effect);
    effectMap[effect->getId()] = effect;
    effectIds.add(effect->getId());
    findOrCreateCategory(effect->getCategoryId()).effectIds.add(effect->getId());
    mapHostIndices(*effect);
}

void PluginCatalog::mapHostIndices(Effect& effect)
{
    // From the last parameter to the first, so that the first of several sharing an index stays.
    for (auto i = effect.getNumParameters() - 1; i >= 0; --i)
    {
        auto* parameter = effect.getParameter(i);
        const auto hostIndex = parameter->getHostIndex();

        if (hostIndex < 0)
            continue;

        // Each write replaces the one before. With host indices 5, -1, 5 the loop stores the third
        // parameter under 5, skips the second and ends with the first under 5.
        hostParameters[hostIndex] = HostParameter{&effect, parameter};
        highestHostIndex = juce::jmax(highestHostIndex, hostIndex);
    }
}

bool PluginCatalog::hasEffect(const juce::String& id) const
{
    return effectMap.count(id) != 0;
}

Effect* PluginCatalog::createEffect(const juce::String& id) const
{
    const auto found = effectMap.find(id);
    return found != effectMap.end() ? found->second->clone() : nullptr;
}

juce::String PluginCatalog::getCategoryName(const juce::String& categoryId) const
{
    const auto found = categories.find(categoryId);
    return found != categories.end() ? found->second.name : juce::String();
}

juce::StringArray PluginCatalog::getCategoryEffectIds(const juce::String& categoryId) const
{
    const auto found = categories.find(categoryId);
    return found != categories.end() ? found->second.effectIds : juce::StringArray();
}

PluginCatalog::HostParameter PluginCatalog::getHostParameter(int hostIndex) const
{
    const auto found = hostParameters.find(hostIndex);
    return found != hostParameters.end() ? found->second : HostParameter{};
}
} // namespace kp

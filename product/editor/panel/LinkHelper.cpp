/*
 * Mirrors a click on one switch of a head to its partner's parameter, not to the partner button
 * itself. The link parameters are read at each click, so toggling a link needs no new
 * registration.
 */
#include "product/editor/panel/LinkHelper.h"

#include "framework/core/setup/PluginSetup.h"

LinkHelper::LinkHelper(kp::PluginCore& linkCore, const SectionPairs& topPairs,
                       const SectionPairs& bottomPairs)
    : core(linkCore), top(topPairs), bottom(bottomPairs)
{
}

template <typename Action> void LinkHelper::forEachSwitch(Action&& action)
{
    // Both pointers of every pair are dereferenced here, so none may be null when attach or detach
    // runs.
    for (size_t i = 0; i < top.size(); ++i)
        for (auto* pair : {&top[i], &bottom[i]})
        {
            action(*pair->record);
            action(*pair->play);
        }
}

void LinkHelper::attach()
{
    forEachSwitch([this](juce::Button& button) { button.addListener(this); });
}

void LinkHelper::detach()
{
    forEachSwitch([this](juce::Button& button) { button.removeListener(this); });
}

void LinkHelper::buttonClicked(juce::Button* clicked)
{
    auto* setup = core.getSetup();

    if (setup == nullptr)
        return;

    const bool linkTop = setup->getParameterBoolValue(kp::ParameterAddress("link_top"));
    const bool linkBottom = setup->getParameterBoolValue(kp::ParameterAddress("link_bottom"));

    for (size_t i = 0; i < top.size(); ++i)
    {
        // The pair is searched in both sections, but an unlinked section is skipped.
        for (const auto& [linked, pair] : {std::pair{linkTop, top[i]}, {linkBottom, bottom[i]}})
        {
            if (!linked || (clicked != pair.record && clicked != pair.play))
                continue;

            // The partner's component name is used as the parameter address: with link_top on,
            // clicking "rec2top" sets "play2top".
            const auto* other = clicked == pair.record ? pair.play : pair.record;
            core.setParameterBoolValue(kp::ParameterAddress(other->getName()),
                                       clicked->getToggleState(), true, nullptr);
            return;
        }
    }
}

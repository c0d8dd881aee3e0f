/*
 * Maps an archive known only at run time to code instantiated per archive at compile time. The
 * public getters index constexpr tables of function pointers, one entry per archive. The entry
 * reached returns a function-local static look or the archive itself, so a look is built only when
 * its own archive is first asked for.
 */
#include "product/editor/panel/WidgetLooks.h"

#include "product/editor/assets/AssetManifest.h"

#include <array>
#include <utility>

namespace widgetlooks
{
namespace
{
constexpr int keepFramesReleaseDelay = -1;

template <assets::Archive archive> kp::box::KnobLaF& knobLookAndFeel()
{
    // Constructed after its archive, so it is destroyed before it.
    static kp::box::KnobLaF look(assets::getArchive<archive>(),
                                 kp::box::Box::preloadOnFirstFrameAccess, keepFramesReleaseDelay);
    return look;
}

template <assets::Archive archive> kp::box::SwitchLaF& switchLookAndFeel(int kind)
{
    static kp::box::SwitchLaF look(assets::getArchive<archive>(), kind, keepFramesReleaseDelay);
    return look;
}

// Result and Args fix the signature shared by a table's entries, which lets the switch getters
// take a kind while the others take nothing.
template <typename Result, typename... Args> struct Dispatch
{
    using Getter = Result (*)(Args...);

    // Entry i is Maker for the archive whose value is i, so the archive values must run from 0 to
    // numArchives - 1 without gaps.
    template <template <assets::Archive> class Maker, size_t... indexes>
    static constexpr std::array<Getter, assets::numArchives>
    makeTable(std::index_sequence<indexes...>)
    {
        return {&Maker<(assets::Archive)indexes>::get...};
    }
};

template <assets::Archive archive> struct BoxGetter
{
    static kp::box::Box& get() { return assets::getArchive<archive>(); }
};

template <assets::Archive archive> struct KnobGetter
{
    static kp::box::KnobLaF& get() { return knobLookAndFeel<archive>(); }
};

template <assets::Archive archive> struct SwitchGetter
{
    static kp::box::SwitchLaF& get(int kind) { return switchLookAndFeel<archive>(kind); }
};

constexpr auto archiveIndexes = std::make_index_sequence<assets::numArchives>();
} // namespace

kp::box::Box& getBox(assets::Archive archive)
{
    static constexpr auto table = Dispatch<kp::box::Box&>::makeTable<BoxGetter>(archiveIndexes);
    // The index is used unchecked: archive must be below numArchives.
    return table[(size_t)archive]();
}

kp::box::KnobLaF& getKnobLookAndFeel(assets::Archive archive)
{
    static constexpr auto table =
        Dispatch<kp::box::KnobLaF&>::makeTable<KnobGetter>(archiveIndexes);
    return table[(size_t)archive]();
}

kp::box::SwitchLaF& getSwitchLookAndFeel(assets::Archive archive, int kind)
{
    static constexpr auto table =
        Dispatch<kp::box::SwitchLaF&, int>::makeTable<SwitchGetter>(archiveIndexes);
    return table[(size_t)archive](kind);
}
} // namespace widgetlooks

#pragma once

#include <cstddef>
#include <cstdint>

/** Tables of control rows that a model copies into fields of its settings when they change, in
    place of one test per row: a value row copies the value as it is, a switch row sets a flag
    from the value (true above 0.5, or below 0.5 for a row whose "on" means the flag is off).
    Audio thread, with the rows a block has taken (PendingControls::takeChanged).
*/
namespace rowfields
{
enum class TrueWhen
{
    aboveHalf,
    belowHalf
};

template <typename Settings> struct ValueRow
{
    int row;
    float Settings::*field;
};

template <typename Settings> struct SwitchRow
{
    int row;
    bool Settings::*field;
    TrueWhen trueWhen;
};

/** Copies each row of rows whose bit is set in changed into its field of settings; load(row)
    gives the row's value. */
template <typename Settings, std::size_t numRows, typename Load>
void copyChanged(Settings& settings, const ValueRow<Settings> (&rows)[numRows], uint32_t changed,
                 Load&& load) noexcept
{
    for (const auto& row : rows)
        if ((changed & (1u << row.row)) != 0)
            settings.*row.field = load(row.row);
}

template <typename Settings, std::size_t numRows, typename Load>
void copyChanged(Settings& settings, const SwitchRow<Settings> (&rows)[numRows], uint32_t changed,
                 Load&& load) noexcept
{
    for (const auto& row : rows)
    {
        if ((changed & (1u << row.row)) == 0)
            continue;

        const float value = load(row.row);
        settings.*row.field = row.trueWhen == TrueWhen::belowHalf ? value < 0.5f : value > 0.5f;
    }
}
} // namespace rowfields

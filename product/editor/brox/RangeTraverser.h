#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace brox
{
/** Walks a position through a sequence of inner ranges, one per outer index (presets within
    banks, say). Empty inner ranges are passed over; with wrapsAround the walk goes on from
    the other end of the outer range, and the entry position is reached again only after all
    others. */
template <typename Index> struct RangeTraverser
{
    using Accept = std::function<bool(Index& inner, Index& outer)>;

    std::function<juce::Range<Index>(Index& outer)> innerRange;
    std::function<juce::Range<Index>()> outerRange;
    bool wrapsAround = false;

    /** Outer indices [0, max(0, numOuter)). */
    RangeTraverser(std::function<juce::Range<Index>(Index&)> inner, Index numOuter)
        : innerRange(std::move(inner)),
          outerRange([numOuter] { return juce::Range<Index>(0, juce::jmax(Index(0), numOuter)); })
    {
    }

    /** Moves to the next (forward) or previous accepted position after (inner, outer); an
        empty accept takes every position. On true, inner and outer hold the position found;
        on false they may have moved. */
    bool advance(bool forward, Index& inner, Index& outer, const Accept& accept) const
    {
        const Index step = forward ? Index(1) : Index(-1);
        const Index start = outer, entry = inner;
        auto accepts = [&](Index position)
        {
            inner = position;
            return !accept || accept(inner, outer);
        };

        auto range = innerRange(outer);
        if (range.isEmpty() || !range.contains(entry))
            return false;

        for (Index position = entry + step; range.contains(position); position += step)
            if (accepts(position))
                return true;

        for (;;)
        {
            const auto outers = outerRange();
            if (outers.isEmpty() || !outers.contains(outer))
                return false;

            outer += step;
            if (!outers.contains(outer))
            {
                if (!wrapsAround)
                    return false;
                outer = forward ? outers.getStart() : outers.getEnd() - 1;
            }

            range = innerRange(outer);

            if (outer != start)
            {
                if (range.isEmpty())
                    continue;
                for (Index position = forward ? range.getStart() : range.getEnd() - 1;
                     range.contains(position); position += step)
                    if (accepts(position))
                        return true;
                continue;
            }

            if (forward)
            {
                for (Index position = range.getStart(); position <= entry; ++position)
                    if (accepts(position))
                        return true;
            }
            else
            {
                for (Index position = juce::jmax(range.getEnd(), entry) - 1; position >= entry;
                     --position)
                    if (accepts(position))
                        return true;
            }
            return false;
        }
    }
};
} // namespace brox

#pragma once

#include "dsp/delay/DelayItem.h"

/** A varying-delay comb line: a DelayItem whose comb starts at a delay of 1600 samples. */
class CombVariable : public DelayItem
{
public:
    /** The comb's delay at construction, in samples. */
    static constexpr int initialCombDelaySamples = 1600;

    /** See DelayItem::DelayItem. */
    CombVariable(int requestedLength, bool withSecondBuffer)
        : DelayItem(requestedLength, withSecondBuffer)
    {
        combDelay = initialCombDelaySamples << combFractionBits;
    }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CombVariable)
};

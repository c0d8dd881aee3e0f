#pragma once

#include "dsp/delay/DelayItem.h"

/** A plain delay line of the models: a DelayItem without a second ring. */
class BasicDelay : public DelayItem
{
public:
    /** See DelayItem::DelayItem; the length is rounded up to a power of two. */
    explicit BasicDelay(int requestedLength) : DelayItem(requestedLength, false) {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(BasicDelay)
};

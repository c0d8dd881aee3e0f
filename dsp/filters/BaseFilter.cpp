/*
 * Carves one caller-supplied block of doubles into four coefficient arrays followed by two
 * histories, so that clearing can treat neighbouring arrays as a single run.
 */
#include "dsp/filters/BaseFilter.h"

#include <algorithm>

BaseFilter::BaseFilter(int filterOrder, int history, double* storage) noexcept
    : order(filterOrder), historyOrder(history < 0 ? filterOrder : history),
      analogDenominator(storage), analogNumerator(storage + (order + 1)),
      digitalDenominator(storage + 2 * (order + 1)), digitalNumerator(storage + 3 * (order + 1)),
      inputHistory(storage + 4 * (order + 1)),
      outputHistory(storage + 4 * (order + 1) + historyOrder + 1)
{
    // Inside a constructor these virtual calls reach the versions below, not a derived class's
    // override.
    clearCoefficients();
    clearHistory();
}

void BaseFilter::clearCoefficients() noexcept
{
    std::fill(analogDenominator, analogDenominator + 4 * (order + 1), 0.0);
}

void BaseFilter::clearHistory() noexcept
{
    // One fill zeroes both histories because outputHistory follows inputHistory directly: 6
    // doubles for historyOrder 2.
    std::fill(inputHistory, inputHistory + 2 * (historyOrder + 1), 0.0);
}

void BaseFilter::copyHistory(const BaseFilter& other) noexcept
{
    std::copy(other.inputHistory, other.inputHistory + historyOrder + 1, inputHistory);
    std::copy(other.outputHistory, other.outputHistory + historyOrder + 1, outputHistory);
}

void BaseFilter::processBlock(const double* in, double* out, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        out[i] = tick(in[i]);
}

#pragma once

/** An IIR transfer function of order N in double: its analog and digital coefficients and the
    input and output histories. Used as a temporary by the filter designs.

    Coefficient arrays hold N + 1 values in ascending powers (of s for the analog ones, of z^-1
    for the digital ones); the histories hold M + 1 values, index k being the value k samples
    back. The storage belongs to the derived class, so a filter on the stack allocates nothing.
    Not copyable (the arrays point into the object).
*/
class BaseFilter
{
public:
    virtual ~BaseFilter() = default;

    BaseFilter(const BaseFilter&) = delete;
    BaseFilter& operator=(const BaseFilter&) = delete;

    /** Zeroes the four coefficient arrays. */
    virtual void clearCoefficients() noexcept;

    /** Zeroes both histories. */
    virtual void clearHistory() noexcept;

    /** Takes M + 1 values of other's input and output histories (other's M must not be smaller). */
    virtual void copyHistory(const BaseFilter& other) noexcept;

    /** Filters one sample. */
    virtual double tick(double x) noexcept = 0;

    /** out[i] = tick(in[i]) for i = 0 .. count - 1. */
    virtual void processBlock(const double* in, double* out, int count) noexcept;

    const int order;
    const int historyOrder;
    double* const analogDenominator;
    double* const analogNumerator;
    double* const digitalDenominator;
    double* const digitalNumerator;
    double* const inputHistory;
    double* const outputHistory;

    /** The number of doubles a filter of this order and history order keeps. */
    static constexpr int storageSize(int order, int historyOrder)
    {
        return 4 * (order + 1) + 2 * (historyOrder + 1);
    }

protected:
    /** historyOrder < 0 means order. storage holds storageSize(order, historyOrder) doubles and
        outlives the filter; everything is zeroed. */
    BaseFilter(int order, int historyOrder, double* storage) noexcept;
};

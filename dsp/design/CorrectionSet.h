#pragma once

#include "dsp/design/CorrectionAxes.h"
#include "dsp/design/CorrectionGrid.h"
#include "dsp/design/PrototypeCorrection.h"

/** One kind's correction set: two or three grids of one shape, giving the factors G0, G1 (and
    G2) at a prototype's coordinates, and the correction that applies them.

    The library's seven sets are built during static initialisation over the generated table
    values and are read-only afterwards, so designs on any thread may use them concurrently;
    correcting allocates nothing.
*/
class CorrectionSet
{
public:
    /** Builds the grids of kind's shape over values (the set's grids one after the other). */
    CorrectionSet(CorrectionKind kind, const double* values);

    /** G0, G1 (and G2) at the coordinates, outermost first; G2 is 1 for two-grid sets. */
    CorrectionFactors lookup(const double* coordinates) const noexcept;

    /** Rewrites the analog prototype in place so that its unwarped bilinear transform at
        sampleRate matches the original: normalised, measured, looked up and rebuilt. A prototype
        whose coordinates are not finite (no positive centre frequency or damping, a zero s^2
        term in the denominator) is left as it was. Returns whether it was corrected. */
    bool correct(BaseFilter& prototype, double sampleRate) const noexcept;

    CorrectionKind getKind() const noexcept { return kind; }

    /** The library's set for kind (not none). */
    static const CorrectionSet& get(CorrectionKind kind) noexcept;

private:
    double lookupGrid(int grid, const double* coordinates) const noexcept;

    CorrectionKind kind;
    CorrectionSetShape shape;
    std::vector<double> axisValues[4];
    std::vector<std::unique_ptr<CorrectionGrid2D>> grids2D;
    std::vector<std::unique_ptr<CorrectionGrid3D>> grids3D;
    std::vector<std::unique_ptr<CorrectionGrid4D>> grids4D;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CorrectionSet)
};

/** Corrects a second-order prototype through the set of its numerator's kind; an all-zero
    numerator is left as it was. Returns whether it was corrected. */
bool correctPrototype(BaseFilter& prototype, double sampleRate) noexcept;

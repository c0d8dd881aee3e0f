#pragma once

#include "dsp/design/AnalogMeasure.h"
#include "dsp/design/CorrectionKind.h"

/** The two halves of a table correction around the lookup: where a measured prototype lies on
    its kind's axes, and the prototype rebuilt from the looked-up factors. Pure functions, any
    thread.
*/
struct CorrectionFactors
{
    double g0 = 1.0; ///< scales the centre frequency
    double g1 = 1.0; ///< the numerator's zero term (the damping for high-pass)
    double g2 = 1.0; ///< scales the damping (unused for high-pass)
};

/** Writes the prototype's coordinates on the kind's axes, outermost first (see CorrectionAxes)
    and returns how many there are. They may be NaN or infinite for prototypes without a
    positive centre frequency and damping. */
int getCorrectionCoordinates(CorrectionKind kind, const AnalogMeasure& measure, double sampleRate,
                             double* coordinates) noexcept;

/** Rewrites the prototype's analog numerator and denominator from the measure and factors:
    centre' = centre g0, damping' = damping g2 (g1 for high-pass), denominator s^2 + damping'
    centre' s + centre'^2, and a numerator whose s^2 term keeps the gain at the Nyquist frequency.
 */
void rebuildCorrectedPrototype(CorrectionKind kind, const AnalogMeasure& measure,
                               const CorrectionFactors& factors, BaseFilter& prototype) noexcept;

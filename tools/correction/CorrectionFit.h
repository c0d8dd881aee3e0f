#pragma once

#include "dsp/design/CorrectionKind.h"
#include "dsp/design/PrototypeCorrection.h"

/** Fits the correction factors of one grid cell: a representative analog prototype is built at
    the cell's coordinates, and the factors are chosen (Levenberg-Marquardt, over the logarithms
    of the factors) so that the corrected prototype, transformed bilinearly without prewarping,
    matches the prototype's magnitude in dB from well below its centre frequency up to just below
    the Nyquist frequency, with extra points across its bandwidth and the centre weighted most.
    A light pull towards the uncorrected prototype's own values keeps factors that the response
    barely sees (a pole near a zero) from wandering, so the tables stay smooth. Uses the
    library's own measurement, rebuild and transform, so the tables fit the code that reads them.
*/
class CorrectionFit
{
public:
    static constexpr double sampleRate = 48000.0;

    /** The factors for the kind at the coordinates (outermost first), starting the search at
        start (a neighbouring cell's result makes neighbouring cells agree smoothly), or, without
        one, at the uncorrected prototype's own values. */
    static CorrectionFactors fit(CorrectionKind kind, const double* coordinates,
                                 const CorrectionFactors* start);

    /** The largest difference in dB between the corrected design and the prototype over the
        fitted frequencies: the fit's quality, for reports. */
    static double worstErrorDb(CorrectionKind kind, const double* coordinates,
                               const CorrectionFactors& factors);
};

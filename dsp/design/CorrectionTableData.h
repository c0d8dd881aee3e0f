#pragma once

#include <cstddef>

/** The fitted values of all correction sets, laid out as CorrectionAxes describes, generated at
    build time by tools/CorrectionTableFitter. Constant data. */
const double* getCorrectionTableValues() noexcept;

/*
 * Applies the tabulated correction to a prototype, from classification to the rewritten
 * coefficients. correctPrototype() picks the set for the numerator's kind, and that set normalises
 * and measures the prototype, turns the measurements into table coordinates, looks up the factors
 * and rebuilds both polynomials. The sets are built once from one continuous value array, whose
 * order has to follow CorrectionKind and the shapes in CorrectionAxes.
 */
#include "dsp/design/CorrectionSet.h"

#include "dsp/design/CorrectionTableData.h"

#include <algorithm>
#include <cassert>
#include <cmath>

CorrectionSet::CorrectionSet(CorrectionKind setKind, const double* values)
    : kind(setKind), shape(getCorrectionSetShape(setKind))
{
    // All axes are filled before any grid is built, because the grids keep the data() pointers and
    // a later push_back could move the values.
    for (int a = 0; a < shape.numAxes; ++a)
        for (int i = 0; i < shape.axes[a].count; ++i)
            axisValues[a].push_back(shape.axes[a].at(i));

    const auto axis = [this](int a) { return axisValues[a].data(); };
    const auto count = [this](int a) { return shape.axes[a].count; };

    for (int g = 0; g < shape.numGrids; ++g)
    {
        // A band-pass grid has 26 x 11 = 286 values, so its three grids start at 0, 286 and 572.
        const auto* gridValues = values + static_cast<size_t>(g) * shape.valuesPerGrid();

        if (shape.numAxes == 2)
            grids2D.push_back(std::make_unique<CorrectionGrid2D>(axis(0), count(0), axis(1),
                                                                 count(1), gridValues));
        else if (shape.numAxes == 3)
            grids3D.push_back(std::make_unique<CorrectionGrid3D>(
                axis(0), count(0), axis(1), count(1), axis(2), count(2), gridValues));
        else
            grids4D.push_back(std::make_unique<CorrectionGrid4D>(axis(0), count(0), axis(1),
                                                                 count(1), axis(2), count(2),
                                                                 axis(3), count(3), gridValues));
    }
}

double CorrectionSet::lookupGrid(int grid, const double* c) const noexcept
{
    // Only the vector that matches numAxes was filled by the constructor; the other two are empty.
    const auto g = static_cast<size_t>(grid);

    switch (shape.numAxes)
    {
        case 2:
            return grids2D[g]->lookup(c[0], c[1]);
        case 3:
            return grids3D[g]->lookup(c[0], c[1], c[2]);
        default:
            return grids4D[g]->lookup(c[0], c[1], c[2], c[3]);
    }
}

CorrectionFactors CorrectionSet::lookup(const double* coordinates) const noexcept
{
    CorrectionFactors factors;
    factors.g0 = lookupGrid(0, coordinates);
    factors.g1 = lookupGrid(1, coordinates);

    if (shape.numGrids > 2)
        factors.g2 = lookupGrid(2, coordinates);

    return factors;
}

// The prototype's numerator must be of this set's kind, since the kind decides which coordinates
// are computed and how many axes are read.
bool CorrectionSet::correct(BaseFilter& prototype, double sampleRate) const noexcept
{
    // Kept as a copy because normalising changes the coefficients in place, and dividing and
    // multiplying back could round differently.
    double original[6];
    std::copy(prototype.analogNumerator, prototype.analogNumerator + 3, original);
    std::copy(prototype.analogDenominator, prototype.analogDenominator + 3, original + 3);

    normaliseDenominator(prototype);
    AnalogMeasure measure;
    measureAnalogPrototype(measure, prototype, sampleRate);
    double coordinates[4];
    const auto numCoordinates = getCorrectionCoordinates(kind, measure, sampleRate, coordinates);
    // Zero or negative arguments of the logarithms show up here as infinities or NaN, before they
    // can reach the tables. The gain and the Nyquist magnitude are tested separately because they
    // are not part of the coordinates but scale the rebuilt numerator.
    const bool usable = std::all_of(coordinates, coordinates + numCoordinates,
                                    [](double c) { return std::isfinite(c); }) &&
                        std::isfinite(measure.gain) && std::isfinite(measure.nyquistMagnitude);

    if (!usable)
    {
        std::copy(original, original + 3, prototype.analogNumerator);
        std::copy(original + 3, original + 6, prototype.analogDenominator);
        return false;
    }

    rebuildCorrectedPrototype(kind, measure, lookup(coordinates), prototype);
    return true;
}

namespace
{
// The seven sets in CorrectionKind order, over consecutive runs of the generated values.
struct LibrarySets
{
    LibrarySets()
    {
        const auto* values = getCorrectionTableValues();

        for (int k = 0; k < numCorrectionKinds; ++k)
        {
            const auto kind = static_cast<CorrectionKind>(k);
            sets[k] = std::make_unique<CorrectionSet>(kind, values);
            const auto shape = getCorrectionSetShape(kind);
            // Moves on to the next set; a wrong grid count or axis length in one shape would shift
            // every set after it.
            values += static_cast<size_t>(shape.numGrids) * shape.valuesPerGrid();
        }
    }

    std::unique_ptr<CorrectionSet> sets[numCorrectionKinds];
};

// Initialised dynamically, so get() must not be called from static initialisers that may run
// earlier.
const LibrarySets librarySets;
} // namespace

const CorrectionSet& CorrectionSet::get(CorrectionKind kind) noexcept
{
    assert(kind != CorrectionKind::none);
    // With assertions disabled, none (7) is clamped to 6, the general set, which keeps the index
    // in range.
    return *librarySets.sets[std::clamp(static_cast<int>(kind), 0, numCorrectionKinds - 1)];
}

bool correctPrototype(BaseFilter& prototype, double sampleRate) noexcept
{
    const auto* b = prototype.analogNumerator;
    const auto kind = classifyNumerator(b[2], b[1], b[0]);

    if (kind == CorrectionKind::none)
        return false;

    return CorrectionSet::get(kind).correct(prototype, sampleRate);
}

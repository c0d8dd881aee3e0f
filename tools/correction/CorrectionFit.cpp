/*
 * Searches for the correction factors with which a second-order analogue prototype, after the
 * bilinear transform, best keeps its analogue magnitude response. Problem turns the coordinates
 * into a prototype, samples its response in dB as targets and measures it once; its residuals then
 * rebuild a corrected design for given factors and compare the two. CorrectionFit::fit minimises
 * the sum of squared residuals with a damped Gauss-Newton (Levenberg-Marquardt) iteration.
 * CorrectionFit::worstErrorDb evaluates the same residuals for finished factors. Inside the solver
 * the factors exist as parameters, mostly logarithms, and toFactors and toParameters convert
 * between the two.
 */
#include "correction/CorrectionFit.h"

#include "dsp/design/CorrectionAxes.h"
#include "dsp/filters/BiquadraticFilter.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace
{
using Complex = std::complex<double>;

constexpr double pi = 3.141592653589793;
constexpr double fs = CorrectionFit::sampleRate;
// Stays short of half the sample rate, where the bilinear transform places the analogue response
// at infinity and a low-pass falls to zero.
constexpr double highestFrequency = 0.49 * fs;
// Levels further below the peak than this count as equal, so the bottom of a notch cannot dominate
// the fit.
constexpr double floorBelowPeakDb = 50.0;
// Pulls factors the response barely sees (a pole near a zero, say) towards the uncorrected
// prototype's own values, which vary smoothly, so the tables stay smooth where the fit alone
// would wander.
constexpr double regularisation = 1.5;
// Limits the logarithmic factors to between 1/403 and 403, as exp(6) is about 403.
constexpr double maxLogFactor = 6.0;
constexpr double maxZeroTerm = 1.0e4;
constexpr int maxIterations = 60;
constexpr double centreWeight = 5.0; // the centre frequency's level matters most

struct Prototype
{
    double b[3], a[3]; // ascending powers of s
    double centreHz, damping;
};

// A prototype of the kind with the given coordinates, gain 1 in its reference sense.
Prototype makePrototype(CorrectionKind kind, const double* c)
{
    const auto shape = getCorrectionSetShape(kind);
    // The first coordinate sets the frequency and the last the damping; those between belong to
    // the kind.
    const auto u = c[0];
    const auto v = c[shape.numAxes - 1];
    // Makes centreHz = fs / 1000 * 1000^u, so u = 0 gives fs / 1000 and u = 1 gives fs.
    const auto w0 = pi * fs / 500.0 * std::pow(1000.0, u);
    // v = 0 gives a damping of 0.1, v = 0.5 gives 1 and v = 1 gives 10.
    const auto d = std::pow(100.0, v) / 10.0;
    Prototype p{{0.0, 0.0, 0.0}, {w0 * w0, d * w0, 1.0}, w0 / (2.0 * pi), d};

    switch (kind)
    {
        case CorrectionKind::highPass:
            p.b[2] = 1.0;
            break;
        case CorrectionKind::lowPass:
            p.b[0] = w0 * w0;
            break;
        case CorrectionKind::bandPass:
            p.b[1] = d * w0;
            break;
        case CorrectionKind::notch:
            p.b[0] = w0 * w0;
            // The gain is 1 at low frequencies and c[1] dB at high ones.
            p.b[2] = std::pow(10.0, c[1] / 20.0);
            break;
        case CorrectionKind::lowZero:
            p.b[0] = w0 * w0;
            // At c[1] = 0 the s term is as large as the constant term at the centre frequency.
            p.b[1] = std::pow(10.0, c[1] / 20.0) * w0;
            break;
        case CorrectionKind::highZero:
            p.b[2] = 1.0;
            p.b[1] = std::pow(10.0, c[1] / 20.0) * w0;
            break;
        case CorrectionKind::general:
        {
            const auto b2 = std::pow(10.0, c[1] / 20.0);
            const auto zeroDamping = std::pow(100.0, c[2]) / 10.0;
            p.b[0] = w0 * w0;
            // The zeros lie at w0 / sqrt(b2); the root makes zeroDamping relative to that
            // frequency rather than to w0.
            p.b[1] = zeroDamping * w0 * std::sqrt(b2);
            p.b[2] = b2;
            break;
        }
        case CorrectionKind::none:
            break;
    }

    return p;
}

std::vector<double> fitFrequencies(const Prototype& p)
{
    std::vector<double> f;
    // Spreads the points from a twelfth of the centre frequency upwards. The cap keeps the start
    // well below highestFrequency even for a centre above the usable range.
    const auto lowest = std::min(p.centreHz, 0.45 * fs) / 12.0;
    constexpr int numSpread = 40;

    for (int i = 0; i < numSpread; ++i)
        f.push_back(lowest * std::pow(highestFrequency / lowest, i / (numSpread - 1.0)));

    // Across the bandwidth, where a narrow peak or dip would fall between the spread points.
    const auto spacing = 0.25 * std::min(p.damping, 1.0);

    // With damping 0.1 the spacing is 0.025 and the points span 0.86 to 1.16 times the centre;
    // from damping 1 upwards they span 0.22 to 4.5 times. The step j = 0 yields centreHz itself,
    // unrounded.
    for (int j = -6; j <= 6; ++j)
    {
        const auto x = p.centreHz * std::exp(j * spacing);

        if (x < highestFrequency)
            f.push_back(x);
    }

    return f;
}

double analogDb(const Prototype& p, double f)
{
    const Complex s(0.0, 2.0 * pi * f);
    return 20.0 * std::log10(std::abs((p.b[2] * s * s + p.b[1] * s + p.b[0]) /
                                      (p.a[2] * s * s + p.a[1] * s + p.a[0])));
}

double digitalDb(const BiquadraticFilter& filter, double f)
{
    // This is z to the power -1 on the unit circle, so the coefficients are taken in ascending
    // powers of it.
    const auto z1 = std::polar(1.0, -2.0 * pi * f / fs);
    const auto* b = filter.digitalNumerator;
    const auto* a = filter.digitalDenominator;
    return 20.0 * std::log10(std::abs((b[0] + z1 * (b[1] + z1 * b[2])) /
                                      (a[0] + z1 * (a[1] + z1 * a[2]))));
}

// The prototype's targets and the corrected design's residuals at given factors.
class Problem
{
public:
    Problem(CorrectionKind k, const double* coordinates)
        : kind(k), prototype(makePrototype(k, coordinates))
    {
        BiquadraticFilter filter;
        // setAnalog gets the highest power first, the reverse of the order in Prototype.
        filter.setAnalog(prototype.b[2], prototype.b[1], prototype.b[0], prototype.a[2],
                         prototype.a[1], prototype.a[0]);
        normaliseDenominator(filter);
        measureAnalogPrototype(measure, filter, fs);

        // The zero term that rebuilds the prototype's own s coefficient: where the transform
        // warps little, the fit ends close to it. It may lie far from 1 (or at 0), so the fit
        // varies it linearly rather than by its logarithm.
        const auto zeroTerm = filter.analogNumerator[1] / measure.gain /
                              (std::sqrt(measure.nyquistMagnitude) * measure.centre);
        naturalG1 = kind == CorrectionKind::highPass  ? 1.0
                    : kind == CorrectionKind::general ? zeroTerm / measure.zeroParam2
                                                      : zeroTerm;

        frequencies = fitFrequencies(prototype);

        for (auto f : frequencies)
        {
            targets.push_back(analogDb(prototype, f));
            // The exact comparison works because fitFrequencies adds centreHz unchanged. When the
            // centre is not below highestFrequency, no point gets the extra weight.
            weights.push_back(f == prototype.centreHz ? centreWeight : 1.0);
        }

        // The floor follows the peak of the targets: with a peak of 0 dB, a notch bottom of -300
        // dB becomes -50. The digital levels are raised to the same floor in residuals.
        floorDb = *std::max_element(targets.begin(), targets.end()) - floorBelowPeakDb;

        for (auto& t : targets)
            t = std::max(t, floorDb);
    }

    int numFactors() const { return isHighPass() ? 2 : 3; }

    bool isHighPass() const { return kind == CorrectionKind::highPass; }

    // The fitted parameters: log G0, G1 (its logarithm for high-pass, where it scales the
    // damping), log G2. The magnitude depends on the zero term's square only.
    CorrectionFactors toFactors(const double* x) const
    {
        // The exponentials keep the factors positive. For high-pass x[2] stays 0, which makes G2
        // equal to 1.
        return {std::exp(x[0]), isHighPass() ? std::exp(x[1]) : std::abs(x[1]), std::exp(x[2])};
    }

    void toParameters(const CorrectionFactors& f, double* x) const
    {
        x[0] = std::log(f.g0);
        x[1] = isHighPass() ? std::log(f.g1) : f.g1;
        x[2] = isHighPass() ? 0.0 : std::log(f.g2);
    }

    double clampParameter(int index, double value) const
    {
        // Parameter 1 is linear except for high-pass, so it needs its own, wider range; it may go
        // negative because toFactors takes its magnitude.
        const auto limit = index == 1 && !isHighPass() ? maxZeroTerm : maxLogFactor;
        return std::clamp(value, -limit, limit);
    }

    CorrectionFactors naturalFactors() const { return {1.0, naturalG1, 1.0}; }

    // Differences in dB, then the regularisation terms.
    void residuals(const double* logs, std::vector<double>& out) const
    {
        BiquadraticFilter filter;
        // Starts from the stored measurements each time, so that evaluations do not build on one
        // another.
        rebuildCorrectedPrototype(kind, measure, toFactors(logs), filter);
        filter.transformBilinear(fs);
        out.clear();

        for (size_t i = 0; i < frequencies.size(); ++i)
        {
            const auto d = digitalDb(filter, frequencies[i]);
            // A level that is not finite counts as an error of 1000 dB, which keeps the sum of
            // squares usable for comparison.
            out.push_back(weights[i] *
                          (std::isfinite(d) ? std::max(d, floorDb) - targets[i] : 1.0e3));
        }

        // These terms must follow the dB entries, because worstErrorDb reads the entries from the
        // front by frequency index.
        out.push_back(regularisation * (logs[0] - anchor[0]));
        // A linear zero term is judged relative to its size: with an anchor of 200, a shift of 20
        // adds 1.5 * 20 / 200 = 0.15.
        out.push_back(regularisation * (logs[1] - anchor[1]) /
                      (isHighPass() ? 1.0 : std::max(1.0, std::abs(anchor[1]))));

        if (!isHighPass())
            out.push_back(regularisation * (logs[2] - anchor[2]));
    }

    // Must be set before residuals are used for fitting; worstErrorDb can leave it at zero because
    // it ignores the regularisation entries.
    double anchor[3] = {}; // the parameters the regularisation pulls towards

    CorrectionKind kind;
    Prototype prototype;
    AnalogMeasure measure;
    std::vector<double> frequencies, targets, weights;
    double floorDb = 0.0;
    double naturalG1 = 1.0;
};

double sumOfSquares(const std::vector<double>& r)
{
    double sum = 0.0;

    for (auto x : r)
        sum += x * x;

    return sum;
}

// Solves the n x n system m x = rhs (n <= 3) by Gaussian elimination with pivoting.
bool solve(double m[3][3], double rhs[3], int n)
{
    for (int col = 0; col < n; ++col)
    {
        int pivot = col;

        for (int row = col + 1; row < n; ++row)
            if (std::abs(m[row][col]) > std::abs(m[pivot][col]))
                pivot = row;

        // The matrix counts as singular here; m and rhs may already be partly reduced, so the
        // caller must build them anew.
        if (std::abs(m[pivot][col]) < 1.0e-300)
            return false;

        std::swap(m[col], m[pivot]);
        std::swap(rhs[col], rhs[pivot]);

        for (int row = col + 1; row < n; ++row)
        {
            const auto factor = m[row][col] / m[col][col];

            for (int k = col; k < n; ++k)
                m[row][k] -= factor * m[col][k];

            rhs[row] -= factor * rhs[col];
        }
    }

    // Back substitution from the last row up; the solution replaces rhs.
    for (int row = n - 1; row >= 0; --row)
    {
        for (int k = row + 1; k < n; ++k)
            rhs[row] -= m[row][k] * rhs[k];

        rhs[row] /= m[row][row];
    }

    return true;
}
} // namespace

// Returns the best factors reached, without signalling whether the iteration converged. A given
// start must have positive factors where logarithms are taken.
CorrectionFactors CorrectionFit::fit(CorrectionKind kind, const double* coordinates,
                                     const CorrectionFactors* start)
{
    Problem problem(kind, coordinates);
    const int n = problem.numFactors();
    double logs[3];
    // The anchor stays at the natural factors whatever the start, so the start changes the path of
    // the search but not the cost being minimised.
    problem.toParameters(problem.naturalFactors(), problem.anchor);
    problem.toParameters(start != nullptr ? *start : problem.naturalFactors(), logs);

    std::vector<double> r, trial, shifted;
    problem.residuals(logs, r);
    auto cost = sumOfSquares(r);
    // The damping carries over between iterations: large values give short, cautious steps, small
    // ones nearly full Gauss-Newton steps.
    double mu = 1.0;

    for (int iteration = 0; iteration < maxIterations; ++iteration)
    {
        // Jacobian by forward differences.
        std::vector<std::vector<double>> jacobian(static_cast<size_t>(n));
        constexpr double h = 1.0e-6;

        for (int p = 0; p < n; ++p)
        {
            double moved[3] = {logs[0], logs[1], logs[2]};
            moved[p] += h;
            problem.residuals(moved, shifted);
            jacobian[static_cast<size_t>(p)].resize(r.size());

            for (size_t i = 0; i < r.size(); ++i)
                jacobian[static_cast<size_t>(p)][i] = (shifted[i] - r[i]) / h;
        }

        // The normal equations: jtj approximates the curvature of the cost and jtr is half its
        // gradient.
        double jtj[3][3] = {}, jtr[3] = {};

        for (int p = 0; p < n; ++p)
        {
            for (size_t i = 0; i < r.size(); ++i)
                jtr[p] += jacobian[static_cast<size_t>(p)][i] * r[i];

            for (int q = 0; q < n; ++q)
                for (size_t i = 0; i < r.size(); ++i)
                    jtj[p][q] +=
                        jacobian[static_cast<size_t>(p)][i] * jacobian[static_cast<size_t>(q)][i];
        }

        bool improved = false;

        for (int attempt = 0; attempt < 12 && !improved; ++attempt)
        {
            double m[3][3], step[3];

            for (int p = 0; p < n; ++p)
            {
                for (int q = 0; q < n; ++q)
                    m[p][q] = jtj[p][q];

                // The damping scales with each parameter's own curvature; the small constant keeps
                // the diagonal above zero for a parameter that has no effect.
                m[p][p] += mu * (jtj[p][p] + 1.0e-9);
                step[p] = -jtr[p];
            }

            // m and step are rebuilt for each attempt because solve overwrites both; on success
            // step holds the change to apply.
            if (!solve(m, step, n))
            {
                mu *= 10.0;
                continue;
            }

            double candidate[3] = {logs[0], logs[1], logs[2]};

            // Clamping comes before the evaluation, so the cost compared below belongs to the
            // parameters that would be stored.
            for (int p = 0; p < n; ++p)
                candidate[p] = problem.clampParameter(p, logs[p] + step[p]);

            problem.residuals(candidate, trial);
            const auto trialCost = sumOfSquares(trial);

            // Accepting strict improvements alone means the cost never rises from one iteration to
            // the next.
            if (trialCost < cost)
            {
                const auto gain = cost - trialCost;
                std::copy(candidate, candidate + 3, logs);
                r.swap(trial);
                cost = trialCost;
                mu = std::max(mu / 3.0, 1.0e-12);
                improved = true;

                // A relative gain this small means that further iterations would change nothing of
                // note.
                if (gain < 1.0e-12 * (1.0 + cost))
                    return problem.toFactors(logs);
            }
            else
            {
                // A rejected step is retried shorter, with the same Jacobian; twelve rejections
                // raise mu about 17 million times.
                mu *= 4.0;
            }
        }

        // Even very short steps no longer help, so the current parameters are taken as the
        // minimum.
        if (!improved)
            break;
    }

    return problem.toFactors(logs);
}

// Gives the largest deviation in dB over the fit's own frequencies, with levels below the floor
// raised to it on both sides.
double CorrectionFit::worstErrorDb(CorrectionKind kind, const double* coordinates,
                                   const CorrectionFactors& factors)
{
    const Problem problem(kind, coordinates);
    double logs[3];
    problem.toParameters(factors, logs);
    std::vector<double> r;
    problem.residuals(logs, r);
    double worst = 0.0;

    // Stops before the regularisation entries and undoes the weights: 0.2 dB at the centre is
    // stored as 1.0 and divided by 5 again.
    for (size_t i = 0; i < problem.frequencies.size(); ++i)
        worst = std::max(worst, std::abs(r[i]) / problem.weights[i]);

    return worst;
}

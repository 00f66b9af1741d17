#include "analysis/margins.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <optional>
#include <sstream>

#include "analysis/analysis_error.hpp"
#include "analysis/frequency_response.hpp"
#include "analysis/spectral_tools.hpp"
#include "matrix/eigen_decomposition.hpp"

namespace lqr {

namespace {

using analysis_detail::magnitude;
using Cplx = Complex<double>;

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double eps = std::numeric_limits<double>::epsilon();

// An eigenvalue counts as near the imaginary axis when its real part is at
// most this, relative to its size and to the matrix's; the refinement on the
// frequency response then decides.
constexpr double axisTolerance = 1e-6;
// A loop gain that is taken as zero at a phase crossover: the critical gain
// of a point at 1e-10 would be 200 dB.
constexpr double negligibleLoopGain = 1e-10;
// Relative distance below the found minimum at which the level set certifies
// it.
constexpr double certificationGap = 1e-8;

// The highest frequency of the loop: infinity, or the Nyquist frequency.
double topFrequency(LoopRealisation const& L)
{
    return L.isDiscrete() ? std::numbers::pi / L.sampleTime : infinity;
}

// The loop's continuous image for the eigenvalue problems, with the map from
// its imaginary axis to the loop's frequencies.
struct ContinuousImage {
    LoopRealisation G;
    int mapSign = 0;
    double sampleTime = 0.0;

    double frequency(double const nu) const
    {
        return sampleTime > 0.0 ? frequencyOfImage(nu, mapSign, sampleTime) : std::fabs(nu);
    }
};

ContinuousImage continuousImage(LoopRealisation const& L)
{
    if (!L.isDiscrete()) {
        return {L, 0, 0.0};
    }
    ContinuousImage image;
    image.G = bilinearImage(L, image.mapSign);
    image.sampleTime = L.sampleTime;
    return image;
}

// The value of the loop's response at frequency w (the limit D at w = inf).
class Response {
public:
    explicit Response(LoopRealisation const& L) : L_(L), G_(L.A, L.B, L.C, L.D) {}

    Matrix<Complex<double>> at(double const w) const
    {
        if (std::isinf(w)) {
            Matrix<Cplx> D(L_.D.rowCount(), L_.D.columnCount());
            for (std::uint32_t i = 0; i < D.rowCount(); ++i) {
                for (std::uint32_t j = 0; j < D.columnCount(); ++j) {
                    D(static_cast<int>(i), static_cast<int>(j)) =
                        Cplx(L_.D(static_cast<int>(i), static_cast<int>(j)), 0.0);
                }
            }
            return D;
        }
        return G_.at(responsePoint(L_, w));
    }

    Cplx scalarAt(double const w) const { return at(w)(0, 0); }

private:
    LoopRealisation const& L_;
    FrequencyResponse G_;
};

bool isFinite(Cplx const& z)
{
    return std::isfinite(z.re) && std::isfinite(z.im);
}

// The frequencies w > 0 of the eigenvalues near the imaginary axis.
std::vector<double> axisFrequencies(std::vector<Cplx> const& values, double const scale,
                                    ContinuousImage const& image)
{
    std::vector<double> frequencies;
    for (Cplx const& lambda : values) {
        if (!isFinite(lambda) || lambda.im <= 0.0) {
            continue;
        }
        if (std::fabs(lambda.re) <= axisTolerance * (magnitude(lambda) + scale)) {
            frequencies.push_back(image.frequency(lambda.im));
        }
    }
    return frequencies;
}

// The root of f nearest w0 inside (0, top), bracketed by steps that grow
// from the rounding level of w0 to a quarter of w0 and bisected to the last
// bit; nothing when f does not change its sign near w0. The bracket stays
// clear of 0 and of top, where the phase function vanishes by itself.
std::optional<double> refineRoot(std::function<double(double)> const& f, double const w0,
                                 double const top)
{
    if (!(w0 > 0.0) || !std::isfinite(w0)) {
        return std::nullopt;
    }
    double const f0 = f(w0);
    if (!std::isfinite(f0)) {
        return std::nullopt;
    }
    if (f0 == 0.0) {
        return w0;
    }
    double a = notANumber;
    double b = notANumber;
    for (double h = 64.0 * eps * w0; h <= 0.25 * w0; h *= 4.0) {
        double const left = w0 - h;
        double const right = std::min(w0 + h, 0.5 * (w0 + top));
        double const fl = f(left);
        double const fr = f(right);
        if (std::isfinite(fl) && (fl < 0.0) != (f0 < 0.0)) {
            a = left;
            b = w0;
            break;
        }
        if (std::isfinite(fr) && (fr < 0.0) != (f0 < 0.0)) {
            a = w0;
            b = right;
            break;
        }
    }
    if (std::isnan(a)) {
        return std::nullopt;
    }
    double fa = f(a);
    for (int iteration = 0; iteration < 200; ++iteration) {
        double const middle = 0.5 * (a + b);
        if (middle <= a || middle >= b) {
            break;
        }
        double const fm = f(middle);
        if (fm == 0.0) {
            return middle;
        }
        if ((fm < 0.0) == (fa < 0.0)) {
            a = middle;
            fa = fm;
        } else {
            b = middle;
        }
    }
    return 0.5 * (a + b);
}

// Sorted, with values that agree to a relative 1e-9 kept once.
std::vector<double> distinct(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    std::vector<double> result;
    for (double const v : values) {
        if (result.empty() || v == HUGE_VAL ||
            std::fabs(v - result.back()) > 1e-9 * std::max(v, 1e-300)) {
            result.push_back(v);
        }
    }
    return result;
}

// The Hamiltonian whose imaginary eigenvalues j w are the frequencies where
// gamma is a singular value of G(j w) = C (j w I - A)^-1 B + D (Bruinsma and
// Steinbuch): with R = D^T D - gamma^2 I and S = D D^T - gamma^2 I,
//   [A - B R^-1 D^T C,   -gamma B R^-1 B^T                ]
//   [gamma C^T S^-1 C,   -A^T + C^T D R^-1 B^T             ].
// Nothing when gamma is a singular value of D.
std::optional<Matrix<double>> levelSetHamiltonian(LoopRealisation const& G, double const gamma)
{
    std::uint32_t const n = G.stateCount();
    std::uint32_t const m = G.B.columnCount();
    std::uint32_t const p = G.C.rowCount();
    Matrix<double> const Dt = G.D.transpose();
    LuDecomposition const R(difference(Dt * G.D, scaled(identityMatrix(m), gamma * gamma)));
    LuDecomposition const S(difference(G.D * Dt, scaled(identityMatrix(p), gamma * gamma)));
    if (R.singular() || S.singular()) {
        return std::nullopt;
    }
    Matrix<double> const Bt = G.B.transpose();
    Matrix<double> const RinvDtC = R.solve(Dt * G.C);
    Matrix<double> const RinvBt = R.solve(Bt);
    Matrix<double> const H11 = difference(G.A, G.B * RinvDtC);
    Matrix<double> const H12 = scaled(G.B * RinvBt, -gamma);
    Matrix<double> const H21 = scaled(G.C.transpose() * S.solve(G.C), gamma);
    Matrix<double> const H22 = sum(negated(G.A.transpose()), G.C.transpose() * (G.D * RinvBt));
    Matrix<double> H(2 * n, 2 * n);
    for (std::uint32_t i = 0; i < n; ++i) {
        for (std::uint32_t j = 0; j < n; ++j) {
            int const r = static_cast<int>(i);
            int const c = static_cast<int>(j);
            int const rn = static_cast<int>(i + n);
            int const cn = static_cast<int>(j + n);
            H(r, c) = H11(r, c);
            H(r, cn) = H12(r, c);
            H(rn, c) = H21(r, c);
            H(rn, cn) = H22(r, c);
        }
    }
    return H;
}

// The frequencies where the scalar loop's |L| = 1, by the level-set
// Hamiltonian of its continuous image, finished on the response.
std::vector<double> gainCrossovers(ContinuousImage const& image, Response const& response,
                                   double const top)
{
    if (image.G.stateCount() == 0) {
        return {};
    }
    std::optional<Matrix<double>> const H = levelSetHamiltonian(image.G, 1.0);
    if (!H) {
        // |L| = 1 at w = inf (or at z = -1 or 1 of a discrete loop): the
        // level set's Hamiltonian does not exist.
        throw AnalysisError(
            "the loop's gain is exactly 1 at the end of its frequency range: its gain "
            "crossovers cannot be computed");
    }
    std::vector<double> const candidates =
        axisFrequencies(eigenvaluesOf(*H), frobeniusNorm(*H), image);
    auto const f = [&](double w) { return magnitude(response.scalarAt(w)) - 1.0; };
    std::vector<double> crossings;
    for (double const w : candidates) {
        if (auto const root = refineRoot(f, w, top)) {
            crossings.push_back(*root);
        }
    }
    return distinct(crossings);
}

// The frequencies inside (0, top) where the scalar loop L is real: the zeros
// j nu of Phi(s) = L(s) - L(-s), realised by (diag(A, -A), [b; b], [c, c], 0),
// are the finite eigenvalues of its pencil [A_Phi - s I, b; c, 0]. With a
// real shift s0 that is not a zero, the pencil is M0 - (s - s0) E, M0 the
// pencil at s0, E = diag(I, 0), and its finite eigenvalues are
// s = s0 + 1 / mu for the eigenvalues mu != 0 of M0^-1 E.
std::vector<double> phaseCrossovers(ContinuousImage const& image, Response const& response,
                                    double const top)
{
    LoopRealisation const& G = image.G;
    std::uint32_t const n = G.stateCount();
    if (n == 0) {
        return {};
    }
    std::uint32_t const size = 2 * n + 1;
    double const scale = 1.0 + frobeniusNorm(G.A);
    Matrix<double> K(0, 0);
    double shift = 0.0;
    for (double const factor : {0.5772156649015329, 1.2020569031595942, 2.6854520010653062}) {
        shift = factor * scale;
        Matrix<double> M0(size, size);
        for (std::uint32_t i = 0; i < n; ++i) {
            int const r = static_cast<int>(i);
            int const rn = static_cast<int>(i + n);
            for (std::uint32_t j = 0; j < n; ++j) {
                int const c = static_cast<int>(j);
                M0(r, c) = G.A(r, c);
                M0(rn, static_cast<int>(j + n)) = -G.A(r, c);
            }
            M0(r, r) -= shift;
            M0(rn, rn) -= shift;
            M0(r, static_cast<int>(2 * n)) = G.B(r, 0);
            M0(rn, static_cast<int>(2 * n)) = G.B(r, 0);
            M0(static_cast<int>(2 * n), r) = G.C(0, r);
            M0(static_cast<int>(2 * n), rn) = G.C(0, r);
        }
        LuDecomposition const lu(M0);
        if (lu.singular()) {
            continue;
        }
        Matrix<double> E = identityMatrix(size);
        E(static_cast<int>(2 * n), static_cast<int>(2 * n)) = 0.0;
        K = lu.solve(E);
        if (allFinite(K)) {
            break;
        }
        K = Matrix<double>(0, 0);
    }
    if (K.rowCount() == 0) {
        // The pencil is singular at every shift: L - L(-s) vanishes
        // identically, a loop that is real at every frequency.
        return {};
    }
    std::vector<Cplx> zeros;
    for (Cplx const& mu : eigenvaluesOf(K)) {
        double const size2 = mu.re * mu.re + mu.im * mu.im;
        if (!(size2 > 0.0)) {
            continue;
        }
        zeros.emplace_back(shift + mu.re / size2, -mu.im / size2);
    }
    std::vector<double> const candidates = axisFrequencies(zeros, scale, image);
    auto const f = [&](double w) {
        Cplx const value = response.scalarAt(w);
        return value.im / magnitude(value);
    };
    std::vector<double> crossings;
    for (double const w : candidates) {
        if (!(w > 0.0 && w < top * (1.0 - 1e-6))) {
            continue;
        }
        if (auto const root = refineRoot(f, w, top)) {
            if (*root > 0.0 && *root < top) {
                crossings.push_back(*root);
            }
        }
    }
    return distinct(crossings);
}

double decibels(double const gain)
{
    return 20.0 * std::log10(gain);
}

// Whether every eigenvalue of the closed loop is stable in the loop's sense.
void requireStableClosedLoop(LoopRealisation const& L)
{
    double worst = -infinity;
    for (Cplx const& lambda : eigenvaluesOf(closedLoopMatrix(L))) {
        worst = std::max(worst, L.isDiscrete() ? magnitude(lambda) - 1.0 : lambda.re);
    }
    if (!(worst < 0.0)) {
        std::ostringstream text;
        text.precision(6);
        text << "the closed loop is not stable ("
             << (L.isDiscrete() ? "largest pole magnitude " : "largest real part of its poles ")
             << (L.isDiscrete() ? worst + 1.0 : worst) << "): its margins are not defined";
        throw AnalysisError(text.str());
    }
}

// sigma_min(I + L(w)).
double returnDifference(Response const& response, double const w)
{
    Matrix<Cplx> M = response.at(w);
    for (std::uint32_t i = 0; i < M.rowCount(); ++i) {
        M(static_cast<int>(i), static_cast<int>(i)) += Cplx(1.0, 0.0);
    }
    if (!allFinite(M)) {
        return infinity;
    }
    return analysis_detail::singularValues(M).back();
}

// Golden-section search for the minimum of f on [a, b].
std::pair<double, double> goldenSection(std::function<double(double)> const& f, double a, double b)
{
    double const ratio = 0.5 * (std::sqrt(5.0) - 1.0);
    double x1 = b - ratio * (b - a);
    double x2 = a + ratio * (b - a);
    double f1 = f(x1);
    double f2 = f(x2);
    for (int iteration = 0; iteration < 200 && (b - a) > 4.0 * eps * std::fabs(b); ++iteration) {
        if (f1 <= f2) {
            b = x2;
            x2 = x1;
            f2 = f1;
            x1 = b - ratio * (b - a);
            f1 = f(x1);
        } else {
            a = x1;
            x1 = x2;
            f1 = f2;
            x2 = a + ratio * (b - a);
            f2 = f(x2);
        }
    }
    return f1 <= f2 ? std::pair{x1, f1} : std::pair{x2, f2};
}

// The margins of a scalar loop whose closed loop is known to be stable.
InputMargins marginsOfStableLoop(LoopRealisation const& L)
{
    double const top = topFrequency(L);
    ContinuousImage const image = continuousImage(L);
    Response const response(L);

    InputMargins margins{};
    margins.gainCrossovers = gainCrossovers(image, response, top);
    margins.phaseCrossovers = phaseCrossovers(image, response, top);

    // The critical gains at the points where L is real.
    std::vector<double> realPoints = margins.phaseCrossovers;
    realPoints.push_back(0.0);
    realPoints.push_back(top);
    double lower = 0.0;
    double upper = infinity;
    margins.lowerGainFrequency = notANumber;
    margins.upperGainFrequency = notANumber;
    for (double const w : realPoints) {
        Cplx const value = response.scalarAt(w);
        // A loop gain below 1e-10 is taken as none (a zero of L_i on the
        // axis, where the phase crossing is the zero's): its critical gain
        // would exceed 200 dB.
        if (!isFinite(value) || !(value.re < 0.0) || magnitude(value) < negligibleLoopGain) {
            continue;
        }
        double const k = -1.0 / value.re;
        if (k < 1.0 && k > lower) {
            lower = k;
            margins.lowerGainFrequency = w;
        } else if (k > 1.0 && k < upper) {
            upper = k;
            margins.upperGainFrequency = w;
        }
    }
    margins.gainMarginLowerDb = lower > 0.0 ? decibels(lower) : -infinity;
    margins.gainMarginUpperDb = std::isfinite(upper) ? decibels(upper) : infinity;

    margins.phaseMarginDeg = infinity;
    margins.crossoverFrequency = notANumber;
    margins.delayMargin = infinity;
    for (double const w : margins.gainCrossovers) {
        Cplx const value = response.scalarAt(w);
        double pm = 180.0 + std::atan2(value.im, value.re) * (180.0 / std::numbers::pi);
        if (pm > 180.0) {
            pm -= 360.0;
        }
        if (std::fabs(pm) < std::fabs(margins.phaseMarginDeg)) {
            margins.phaseMarginDeg = pm;
            margins.crossoverFrequency = w;
        }
        if (w > 0.0) {
            double const turn = pm < 0.0 ? pm + 360.0 : pm;
            margins.delayMargin =
                std::min(margins.delayMargin, turn * (std::numbers::pi / 180.0) / w);
        }
    }
    return margins;
}

}  // namespace

InputMargins scalarLoopMargins(LoopRealisation const& L)
{
    checkLoop(L);
    if (L.inputCount() != 1) {
        throw MatrixException(message::operationVoid);
    }
    requireStableClosedLoop(L);
    return marginsOfStableLoop(L);
}

ReturnDifferenceMinimum minimumReturnDifference(LoopRealisation const& L)
{
    checkLoop(L);
    double const top = topFrequency(L);
    ContinuousImage const image = continuousImage(L);
    Response const response(L);
    auto const f = [&](double w) { return returnDifference(response, w); };

    // The grid: the poles' frequencies of the open and the closed loop, and
    // 40 points a decade from a hundredth of the smallest to a hundred times
    // the largest (up to the Nyquist frequency of a discrete loop).
    std::vector<double> grid{0.0, top};
    std::vector<Cplx> poles = eigenvaluesOf(L.A);
    for (Cplx const& p : eigenvaluesOf(closedLoopMatrix(L))) {
        poles.push_back(p);
    }
    double smallest = infinity;
    double largest = 0.0;
    for (Cplx const& p : poles) {
        Cplx s = p;
        if (L.isDiscrete()) {
            double const r = magnitude(p);
            if (r == 0.0) {
                continue;
            }
            s = Cplx(std::log(r) / L.sampleTime, std::atan2(p.im, p.re) / L.sampleTime);
        }
        double const wn = magnitude(s);
        for (double const w : {wn, std::fabs(s.im)}) {
            if (w > 0.0 && w < top) {
                grid.push_back(w);
                largest = std::max(largest, w);
            }
        }
    }
    // A pole frequency below 1e-8 of the largest is a zero pole's rounding
    // (the computed values of a multiple zero scatter by eps^(1/k)), not a
    // bound of the grid.
    for (double const w : grid) {
        if (w > 1e-8 * largest && w < top) {
            smallest = std::min(smallest, w);
        }
    }
    if (!std::isfinite(smallest)) {
        smallest = largest = 1.0;
    }
    double const low = std::log10(smallest) - 2.0;
    double const high = std::log10(largest) + 2.0;
    for (double e = low; e <= high; e += 1.0 / 40.0) {
        double const w = std::pow(10.0, e);
        if (w < top) {
            grid.push_back(w);
        }
    }
    grid = distinct(grid);

    std::vector<double> values;
    values.reserve(grid.size());
    for (double const w : grid) {
        values.push_back(f(w));
    }
    ReturnDifferenceMinimum best{infinity, notANumber};
    auto const consider = [&](double w, double v) {
        if (v < best.value) {
            best = {v, w};
        }
    };
    // Each local minimum of the grid refined between its neighbours.
    auto const refineAround = [&](std::vector<double> const& points,
                                  std::vector<double> const& pointValues) {
        for (std::size_t k = 0; k < points.size(); ++k) {
            consider(points[k], pointValues[k]);
            bool const leftHigher = k == 0 || pointValues[k - 1] >= pointValues[k];
            bool const rightHigher = k + 1 == points.size() || pointValues[k + 1] >= pointValues[k];
            if (!leftHigher || !rightHigher) {
                continue;
            }
            double const a = k == 0 ? points[k] : points[k - 1];
            double const b = k + 1 == points.size() ? points[k] : points[k + 1];
            if (std::isfinite(a) && std::isfinite(b) && b > a) {
                auto const [w, v] = goldenSection(f, a, b);
                consider(w, v);
            }
        }
    };
    refineAround(grid, values);

    // The certificate: no frequency where a singular value of I + L equals
    // a level just below the minimum found, or else the search goes on
    // from the frequencies where one does.
    LoopRealisation returnDifferenceImage = image.G;
    returnDifferenceImage.D = sum(identityMatrix(L.inputCount()), image.G.D);
    for (int round = 0; round < 20 && best.value > 0.0; ++round) {
        std::optional<Matrix<double>> const H =
            levelSetHamiltonian(returnDifferenceImage, best.value * (1.0 - certificationGap));
        if (!H || H->rowCount() == 0) {
            break;
        }
        std::vector<double> crossings =
            axisFrequencies(eigenvaluesOf(*H), frobeniusNorm(*H), image);
        if (crossings.empty()) {
            break;
        }
        crossings.push_back(0.0);
        crossings = distinct(crossings);
        std::vector<double> points;
        for (std::size_t k = 0; k < crossings.size(); ++k) {
            points.push_back(crossings[k]);
            if (k + 1 < crossings.size()) {
                points.push_back(0.5 * (crossings[k] + crossings[k + 1]));
            }
        }
        std::vector<double> pointValues;
        for (double const w : points) {
            pointValues.push_back(f(w));
        }
        double const before = best.value;
        refineAround(points, pointValues);
        if (!(best.value < before * (1.0 - certificationGap))) {
            break;
        }
    }
    return best;
}

LoopMargins loopMargins(LoopRealisation const& L)
{
    checkLoop(L);
    requireStableClosedLoop(L);
    LoopMargins margins;
    for (std::uint32_t i = 0; i < L.inputCount(); ++i) {
        // Each input's loop closed is the loop closed: stable.
        margins.inputs.push_back(marginsOfStableLoop(singleInputLoop(L, i)));
    }
    ReturnDifferenceMinimum const minimum = minimumReturnDifference(L);
    margins.minReturnDifference = minimum.value;
    margins.minReturnDifferenceFrequency = minimum.frequency;
    return margins;
}

}  // namespace lqr

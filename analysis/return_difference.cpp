// The smallest singular value of I + L(w) over w, as 1 / sigma_max(S(w)) on
// the loop's form (analysis/loop_form.hpp): finite and continuous at the
// poles of L on the axis, where I + L is not.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>

#include "analysis/crossing_search.hpp"
#include "analysis/loop_form.hpp"
#include "analysis/margins.hpp"
#include "analysis/parallel.hpp"
#include "matrix/complex_singular_values.hpp"
#include "matrix/eigen_decomposition.hpp"

namespace lqr {

namespace {

using analysis_detail::distinct;
using Cplx = Complex<double>;

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double eps = std::numeric_limits<double>::epsilon();

// Relative distance below the found minimum at which the level set certifies
// it.
constexpr double certificationGap = 1e-8;

Matrix<double> difference(Matrix<double> const& X, Matrix<double> const& Y)
{
    return sum(X, negated(Y));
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

// The frequencies w > 0 of the eigenvalues near the imaginary axis.
std::vector<double> axisFrequencies(std::vector<Cplx> const& values, double const scale,
                                    LoopForm const& form)
{
    std::vector<double> frequencies;
    for (double const nu : analysis_detail::axisPoints(values, scale)) {
        frequencies.push_back(form.imageFrequency(nu));
    }
    return frequencies;
}

// 1 / sigma_max(S(w)) = sigma_min(I + L(w)).
double returnDifference(LoopForm const& form, double const w)
{
    Matrix<Cplx> const S = form.closedLoop(w);
    if (!allFinite(S)) {
        return 0.0;
    }
    double const largest = largestSingularValue(S);
    return largest > 0.0 ? 1.0 / largest : infinity;
}

// The minimum of f on [a, b] by Brent's method (golden-section steps and
// parabolic interpolation; R. P. Brent, Algorithms for Minimization without
// Derivatives, 1973, chapter 5), to a relative 4 eps of its abscissa.
std::pair<double, double> brentMinimum(std::function<double(double)> const& f, double a, double b)
{
    double const golden = 0.5 * (3.0 - std::sqrt(5.0));
    double x = a + golden * (b - a);
    double w = x;
    double v = x;
    double fx = f(x);
    double fw = fx;
    double fv = fx;
    double d = 0.0;
    double e = 0.0;
    for (int iteration = 0; iteration < 200; ++iteration) {
        double const middle = 0.5 * (a + b);
        double const tol = 2.0 * eps * std::fabs(x) + 1e-300;
        if (std::fabs(x - middle) <= 2.0 * tol - 0.5 * (b - a)) {
            break;
        }
        bool parabolic = false;
        if (std::fabs(e) > tol) {
            double r = (x - w) * (fx - fv);
            double q = (x - v) * (fx - fw);
            double p = (x - v) * q - (x - w) * r;
            q = 2.0 * (q - r);
            if (q > 0.0) {
                p = -p;
            }
            q = std::fabs(q);
            if (std::fabs(p) < std::fabs(0.5 * q * e) && p > q * (a - x) && p < q * (b - x)) {
                e = d;
                d = p / q;
                double const u = x + d;
                if (u - a < 2.0 * tol || b - u < 2.0 * tol) {
                    d = x < middle ? tol : -tol;
                }
                parabolic = true;
            }
        }
        if (!parabolic) {
            e = (x < middle ? b : a) - x;
            d = golden * e;
        }
        double const u = std::fabs(d) >= tol ? x + d : x + (d > 0.0 ? tol : -tol);
        double const fu = f(u);
        if (fu <= fx) {
            (u < x ? b : a) = x;
            v = w;
            fv = fw;
            w = x;
            fw = fx;
            x = u;
            fx = fu;
        } else {
            (u < x ? a : b) = u;
            if (fu <= fw || w == x) {
                v = w;
                fv = fw;
                w = u;
                fw = fu;
            } else if (fu <= fv || v == x || v == w) {
                v = u;
                fv = fu;
            }
        }
    }
    return {x, fx};
}

// f at each point, the points at once.
std::vector<double> valuesAt(std::function<double(double)> const& f,
                             std::vector<double> const& points, bool const worthThreads)
{
    std::vector<double> values(points.size());
    parallelFor(
        points.size(), [&](std::size_t const k) { values[k] = f(points[k]); }, worthThreads);
    return values;
}

// The closed loop's image as a realisation of S: (T, B, -C, D).
LoopRealisation imageRealisation(LoopForm const& form)
{
    SchurSystem const& G = form.image();
    return {G.T, G.Bt.transpose(), negated(G.C), G.D, 0.0};
}

}  // namespace

ReturnDifferenceMinimum minimumReturnDifference(LoopForm const& form)
{
    double const top = form.topFrequency();
    auto const f = [&](double w) { return returnDifference(form, w); };
    bool const worthThreads = form.stateCount() >= parallelOrder;

    // The grid: 20 points a decade from a tenth of the smallest to ten
    // times the largest of the closed loop's pole frequencies (up to the
    // Nyquist frequency of a discrete loop), and the ends; no point of its
    // own for each pole: a dip between the points that the search misses is
    // found by the certificate below.
    std::vector<double> grid{0.0, top};
    double smallest = infinity;
    double largest = 0.0;
    for (Cplx const& p : form.closedLoopPoles()) {
        Cplx s = p;
        if (form.discrete()) {
            double const r = std::hypot(p.re, p.im);
            if (r == 0.0) {
                continue;
            }
            s = Cplx(std::log(r) / form.sampleTime(), std::atan2(p.im, p.re) / form.sampleTime());
        }
        double const wn = std::hypot(s.re, s.im);
        if (wn > 0.0 && std::isfinite(wn)) {
            smallest = std::min(smallest, wn);
            largest = std::max(largest, wn);
        }
    }
    if (!std::isfinite(smallest)) {
        smallest = largest = 1.0;
    }
    double const low = std::log10(smallest) - 1.0;
    double const high = std::log10(largest) + 1.0;
    int const steps = static_cast<int>(std::ceil((high - low) * 20.0));
    for (int k = 0; k <= steps; ++k) {
        double const w = std::pow(10.0, low + (high - low) * k / std::max(steps, 1));
        if (w < top) {
            grid.push_back(w);
        }
    }
    grid = distinct(grid);

    std::vector<double> const values = valuesAt(f, grid, worthThreads);
    ReturnDifferenceMinimum best{infinity, notANumber};
    auto const consider = [&](double w, double v) {
        if (v < best.value) {
            best = {v, w};
        }
    };
    // Each local minimum of the points below the ceiling refined between its
    // neighbours, the minima at once, considered in the order of the points.
    auto const refineAround = [&](std::vector<double> const& points,
                                  std::vector<double> const& pointValues, double const ceiling) {
        std::vector<std::pair<double, double>> brackets;
        for (std::size_t k = 0; k < points.size(); ++k) {
            consider(points[k], pointValues[k]);
            bool const leftHigher = k == 0 || pointValues[k - 1] >= pointValues[k];
            bool const rightHigher = k + 1 == points.size() || pointValues[k + 1] >= pointValues[k];
            double const a = k == 0 ? points[k] : points[k - 1];
            double const b = k + 1 == points.size() ? points[k] : points[k + 1];
            if (leftHigher && rightHigher && pointValues[k] < ceiling && std::isfinite(a) &&
                std::isfinite(b) && b > a) {
                brackets.emplace_back(a, b);
            }
        }
        std::vector<std::pair<double, double>> minima(brackets.size());
        parallelFor(
            brackets.size(),
            [&](std::size_t const k) {
                minima[k] = brentMinimum(f, brackets[k].first, brackets[k].second);
            },
            worthThreads);
        for (auto const& [w, v] : minima) {
            consider(w, v);
        }
    };
    refineAround(grid, values, infinity);

    // The certificate: no frequency where a singular value of S equals a
    // level just above 1 / the minimum found, or else the search goes on
    // from the frequencies where one does.
    LoopRealisation const image = imageRealisation(form);
    double const systemScale =
        frobeniusNorm(image.A) + frobeniusNorm(image.B) * frobeniusNorm(image.C);
    for (int round = 0; round < 20 && best.value > 0.0 && form.stateCount() > 0; ++round) {
        std::optional<Matrix<double>> const H =
            levelSetHamiltonian(image, 1.0 / (best.value * (1.0 - certificationGap)));
        if (!H) {
            break;
        }
        // Near the axis relative to the system's own size, and to the
        // rounding of H's eigenvalues, which grows as the level nears a
        // singular value of S at infinity (R^-1 in H is then large).
        double const tolerance = systemScale + 1e10 * eps * frobeniusNorm(*H);
        std::vector<double> crossings = axisFrequencies(eigenvaluesOf(*H), tolerance, form);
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
        std::vector<double> const pointValues = valuesAt(f, points, worthThreads);
        // At a crossing some singular value of S is the level, so the
        // return difference is at most 1 / level there, to the rounding of
        // its frequency: a crossing whose value is twice the minimum found
        // is one of H's eigenvalues that rounding put near the axis (a
        // level just above a singular value of D makes H large), not worth
        // a search of its own.
        double const before = best.value;
        refineAround(points, pointValues, 2.0 * before);
        if (!(best.value < before * (1.0 - certificationGap))) {
            break;
        }
    }
    return best;
}

}  // namespace lqr

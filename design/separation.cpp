#include "design/separation.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "matrix/eigen_decomposition.hpp"

namespace lqr {

namespace {

// The largest distance of a pole of blockPoles from the pole of designPoles
// matched to it (each matched once, to the nearest unmatched), NaN where a
// pole is not a number.
double largestDistance(std::vector<Complex<double>> const& blockPoles,
                       Matrix<Complex<double>> const& designPoles)
{
    std::vector<bool> used(designPoles.rowCount(), false);
    double largest = 0.0;
    for (Complex<double> const& z : blockPoles) {
        if (std::isnan(z.re) || std::isnan(z.im)) {
            return NAN;  // a NaN pole matches nothing: the check fails
        }
        double nearest = HUGE_VAL;
        std::size_t match = 0;
        for (std::size_t j = 0; j < used.size(); ++j) {
            Complex<double> const p = designPoles(static_cast<int>(j), 0);
            double const distance = std::hypot(z.re - p.re, z.im - p.im);
            if (!used[j] && distance < nearest) {
                nearest = distance;
                match = j;
            }
        }
        if (nearest == HUGE_VAL) {
            return NAN;  // only NaN design poles are left
        }
        used[match] = true;
        largest = std::max(largest, nearest);
    }
    return largest;
}

// The distance relative to the block's norm.
double relativeTo(double const distance, Matrix<double> const& block)
{
    double const scale = frobeniusNorm(block);
    return scale > 0.0 ? distance / scale : distance;
}

}  // namespace

SeparationCheck checkSeparation(ClosedLoop const& loop, Matrix<Complex<double>> const& statePoles,
                                Matrix<Complex<double>> const& estimatorPoles)
{
    LoopLayout const& layout = loop.layout;
    Matrix<double> const& M = loop.system.A;
    std::uint32_t const n = layout.states;
    std::uint32_t const p = layout.integrators;
    if (layout.estimates != n || n == 0 || statePoles.rowCount() != n + p ||
        estimatorPoles.rowCount() != n || M.rowCount() != 2 * n + p) {
        throw MatrixException("the separation check: the loop has " + std::to_string(M.rowCount()) +
                              " states (" + std::to_string(layout.estimates) + " estimates) for " +
                              std::to_string(statePoles.rowCount()) + " and " +
                              std::to_string(estimatorPoles.rowCount()) + " design poles");
    }
    // M in [x; xh; xi] is z = S w with w = [x; xi; e]: x = x, xh = x - e,
    // xi = xi. Its blocks by the rows and columns of x, xh and xi:
    auto at = [&](std::uint32_t const i, std::uint32_t const j) {
        return M(static_cast<int>(i), static_cast<int>(j));
    };
    std::uint32_t const h = n;       // the first estimate
    std::uint32_t const i0 = 2 * n;  // the first integrator
    // S^-1 M S: the rows x, xi take (M_.x + M_.h) on x, M_.i on xi, -M_.h on
    // e; the rows e are the rows x less the rows h.
    Matrix<double> feedback(n + p, n + p);
    Matrix<double> estimator(n, n);
    Matrix<double> coupling(n, n + p);
    auto rowOf = [&](std::uint32_t const k) { return k < n ? k : i0 + (k - n); };
    for (std::uint32_t r = 0; r < n + p; ++r) {
        std::uint32_t const row = rowOf(r);
        for (std::uint32_t c = 0; c < n; ++c) {
            feedback(static_cast<int>(r), static_cast<int>(c)) = at(row, c) + at(row, h + c);
        }
        for (std::uint32_t c = 0; c < p; ++c) {
            feedback(static_cast<int>(r), static_cast<int>(n + c)) = at(row, i0 + c);
        }
    }
    for (std::uint32_t r = 0; r < n; ++r) {
        for (std::uint32_t c = 0; c < n; ++c) {
            estimator(static_cast<int>(r), static_cast<int>(c)) = at(h + r, h + c) - at(r, h + c);
            coupling(static_cast<int>(r), static_cast<int>(c)) =
                (at(r, c) + at(r, h + c)) - (at(h + r, c) + at(h + r, h + c));
        }
        for (std::uint32_t c = 0; c < p; ++c) {
            coupling(static_cast<int>(r), static_cast<int>(n + c)) =
                at(r, i0 + c) - at(h + r, i0 + c);
        }
    }

    std::vector<Complex<double>> const feedbackPoles = eigenvaluesOf(feedback);
    std::vector<Complex<double>> const estimatorBlockPoles = eigenvaluesOf(estimator);
    SeparationCheck check;
    check.loopPoles = Matrix<Complex<double>>(M.rowCount(), 1);
    int k = 0;
    for (auto const* poles : {&feedbackPoles, &estimatorBlockPoles}) {
        for (Complex<double> const& z : *poles) {
            check.loopPoles(k++, 0) = z;
        }
    }
    check.largestMismatch =
        std::max(relativeTo(largestDistance(feedbackPoles, statePoles), feedback),
                 relativeTo(largestDistance(estimatorBlockPoles, estimatorPoles), estimator));
    double const scale = frobeniusNorm(M);
    check.coupling = scale > 0.0 ? frobeniusNorm(coupling) / scale : frobeniusNorm(coupling);
    return check;
}

}  // namespace lqr

#include "design/separation.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "matrix/eigen_decomposition.hpp"
#include "system/separated_states.hpp"
#include "system/state_space.hpp"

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
    // M in the separated states w = [x; xi; e] (system/separated_states.hpp)
    // and its blocks: the state feedback's [x; xi], the estimator's e, and
    // the coupling of e to [x; xi], zero in exact arithmetic.
    Matrix<double> const W = separatedStates(loop.system, n, p).A;
    Matrix<double> const feedback = blockOf(W, 0, 0, n + p, n + p);
    Matrix<double> const estimator = blockOf(W, n + p, n + p, n, n);
    Matrix<double> const coupling = blockOf(W, n + p, 0, n, n + p);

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

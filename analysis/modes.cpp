#include "analysis/modes.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "matrix/complex_inverse.hpp"
#include "matrix/eigen_decomposition.hpp"

namespace lqr {

namespace {

using Cplx = Complex<double>;

void setFigures(Mode& mode, double const sampleTime)
{
    Cplx s = mode.pole;
    if (sampleTime > 0.0) {
        double const r = modulus(mode.pole);
        if (r == 0.0) {
            mode.s = Cplx(-std::numeric_limits<double>::infinity(), 0.0);
            mode.wn = std::numeric_limits<double>::infinity();
            mode.zeta = 1.0;
            mode.timeConstant = 0.0;
            return;
        }
        s = Cplx(std::log(r) / sampleTime, std::atan2(mode.pole.im, mode.pole.re) / sampleTime);
    }
    mode.s = s;
    mode.wn = modulus(s);
    mode.zeta = mode.wn > 0.0 ? -s.re / mode.wn : -1.0;
    mode.timeConstant = s.re == 0.0 ? std::numeric_limits<double>::infinity() : -1.0 / s.re;
}

// V with each column scaled to unit length.
Matrix<Cplx> unitColumns(Matrix<Cplx> V)
{
    for (int k = 0; k < static_cast<int>(V.columnCount()); ++k) {
        double length = 0.0;
        for (int i = 0; i < static_cast<int>(V.rowCount()); ++i) {
            length = std::hypot(length, modulus(V(i, k)));
        }
        for (int i = 0; length > 0.0 && i < static_cast<int>(V.rowCount()); ++i) {
            V(i, k) = Cplx(V(i, k).re / length, V(i, k).im / length);
        }
    }
    return V;
}

// For each row of V the power of two just above its largest entry's
// modulus (1 for a row of zeros).
std::vector<double> rowScalesOf(Matrix<Cplx> const& V)
{
    std::vector<double> scales(V.rowCount(), 1.0);
    for (int i = 0; i < static_cast<int>(V.rowCount()); ++i) {
        double largest = 0.0;
        for (int k = 0; k < static_cast<int>(V.columnCount()); ++k) {
            largest = std::max(largest, modulus(V(i, k)));
        }
        if (largest > 0.0 && std::isfinite(largest)) {
            scales[static_cast<std::size_t>(i)] = std::ldexp(1.0, std::ilogb(largest) + 1);
        }
    }
    return scales;
}

// A copy of V with row i divided by scales[i].
Matrix<Cplx> rowsScaled(Matrix<Cplx> const& matrix, std::vector<double> const& scales)
{
    Matrix<Cplx> V = matrix.copy();
    for (int i = 0; i < static_cast<int>(V.rowCount()); ++i) {
        double const d = scales[static_cast<std::size_t>(i)];
        for (int k = 0; k < static_cast<int>(V.columnCount()); ++k) {
            V(i, k) = Cplx(V(i, k).re / d, V(i, k).im / d);
        }
    }
    return V;
}

}  // namespace

std::vector<Mode> modes(Matrix<double> const& A, double const sampleTime)
{
    return modes(A, sampleTime, nullptr);
}

std::vector<Mode> modes(Matrix<double> const& A, double const sampleTime,
                        StateVectors const& toStates)
{
    if (!(sampleTime >= 0.0) || !std::isfinite(sampleTime)) {
        throw MatrixException("the sample time must be 0 or a positive number");
    }
    if (A.rowCount() != A.columnCount()) {
        throw MatrixException(message::operationVoid);
    }
    int const n = static_cast<int>(A.rowCount());
    if (n == 0) {
        return {};
    }
    Eigensystem const eigen = eigensystemOf(A);
    // Whether a mode is defective is judged in A's balanced states, where
    // the units of the states (of which balancing leaves only powers of two)
    // do not make its eigenvectors nearly parallel; the left eigenvectors
    // are the rows of V^-1, taken in those states or, for the vectors of
    // other states, in V's rows scaled to a largest entry near 1.
    std::vector<double> const& balanced = eigen.stateScales;
    std::optional<Matrix<Cplx>> const balancedW =
        complexInverse(rowsScaled(eigen.vectors, balanced));
    Matrix<Cplx> const V = toStates ? unitColumns(toStates(eigen.vectors)) : eigen.vectors;
    std::vector<double> const rowScales = toStates ? rowScalesOf(V) : balanced;
    std::optional<Matrix<Cplx>> const W =
        toStates ? complexInverse(rowsScaled(V, rowScales)) : balancedW;

    std::vector<Mode> result;
    for (int k = 0; k < n; ++k) {
        Mode mode{};
        mode.pole = eigen.values[static_cast<std::size_t>(k)];
        setFigures(mode, sampleTime);
        std::vector<Cplx> right(static_cast<std::size_t>(n));
        // The rows of V^-1 of a nearly defective eigenvalue, whose eigenvectors
        // are nearly parallel, are large though each is biorthogonal to its
        // own v: beyond defectiveLimit (the eigenvalue's condition in the
        // balanced states) none is taken.
        double leftSize = 0.0;
        double rightSize = 0.0;
        if (balancedW) {
            for (int i = 0; i < n; ++i) {
                std::size_t const u = static_cast<std::size_t>(i);
                leftSize = std::hypot(leftSize, modulus((*balancedW)(k, i)));
                rightSize = std::hypot(rightSize, modulus(eigen.vectors(i, k)) / balanced[u]);
            }
        }
        std::optional<std::vector<Cplx>> left;
        if (balancedW && W && leftSize * rightSize <= defectiveLimit) {
            left.emplace(static_cast<std::size_t>(n));
        }
        for (int i = 0; i < n; ++i) {
            std::size_t const u = static_cast<std::size_t>(i);
            right[u] = V(i, k);
            if (left) {
                // The row of V^-1 with w^H v = 1, in the states' own units.
                Cplx const entry = (*W)(k, i);
                (*left)[u] = Cplx(entry.re / rowScales[u], -entry.im / rowScales[u]);
            }
        }
        ModeWeights const weights = participationWeights(right, left);
        mode.byParticipation = weights.byParticipation;
        mode.dominantStates = dominantStates(weights.weights);
        result.push_back(mode);
    }
    std::stable_sort(result.begin(), result.end(), [](Mode const& a, Mode const& b) {
        if (a.wn != b.wn) {
            return a.wn < b.wn;
        }
        return a.s.im > b.s.im;
    });
    return result;
}

}  // namespace lqr

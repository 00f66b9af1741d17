#include "design/stabilisability.hpp"

#include <cmath>
#include <vector>

#include "design/schur_riccati.hpp"
#include "matrix/balance.hpp"
#include "matrix/eigen_decomposition.hpp"
#include "matrix/equilibration.hpp"
#include "matrix/qr_decomposition.hpp"

namespace lqr {

namespace {

// [A - lambda I, B] in real form: for lambda = a + b i the 2n x 2(n + m)
// matrix [[A - a I, b I, B, 0], [-b I, A - a I, 0, B]], whose rank is twice
// that of the complex matrix; for a real lambda just [A - a I, B]. A diagonal
// entry A(i, i) - a within accuracy of zero is zero.
Matrix<double> pbhMatrix(Matrix<double> const& A, Matrix<double> const& B,
                         Complex<double> const& lambda, double const accuracy)
{
    int const n = static_cast<int>(A.rowCount());
    int const m = static_cast<int>(B.columnCount());
    bool const real = lambda.im == 0.0;
    int const copies = real ? 1 : 2;
    Matrix<double> M(static_cast<unsigned>(copies * n), static_cast<unsigned>(copies * (n + m)));
    for (int block = 0; block < copies; ++block) {
        int const row = block * n;
        int const column = block * n;
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                double const entry = A(i, j) - (i == j ? lambda.re : 0.0);
                M(row + i, column + j) = i == j && std::fabs(entry) <= accuracy ? 0.0 : entry;
            }
            for (int j = 0; j < m; ++j) {
                M(row + i, copies * n + block * m + j) = B(i, j);
            }
        }
    }
    if (!real) {
        for (int i = 0; i < n; ++i) {
            M(i, n + i) = lambda.im;
            M(n + i, i) = -lambda.im;
        }
    }
    return M;
}

// The first eigenvalue of A, among those that counts as, at which
// [A - lambda I, B] loses rank (one of a complex pair: the one of positive
// imaginary part).
template <typename Counts>
std::optional<Complex<double>> firstUnreachedMode(Matrix<double> const& A, Matrix<double> const& B,
                                                  Counts counts)
{
    int const n = static_cast<int>(A.rowCount());
    if (n == 0) {
        return std::nullopt;
    }
    std::vector<Complex<double>> const values = eigenvaluesOf(A);
    Matrix<double> balanced = A.copy();
    balance(balanced);
    double const margin = imaginaryAxisMargin(A.rowCount(), frobeniusNorm(balanced));
    for (int k = 0; k < n; ++k) {
        Complex<double> const lambda = values[static_cast<std::size_t>(k)];
        if (!counts(lambda, margin) || lambda.im < 0.0) {
            continue;  // not of interest, or the conjugate of a pair tested already
        }
        Matrix<double> const M = pbhMatrix(A, B, lambda, margin);
        if (rankInAnyUnits(M) < M.rowCount()) {
            return lambda;
        }
    }
    return std::nullopt;
}

}  // namespace

std::uint32_t rankInAnyUnits(Matrix<double> const& A)
{
    Matrix<double> M = A.copy();
    equilibrate(M);
    return numericalRank(M, rankTolerance);
}

std::optional<Complex<double>> uncontrollableUnstableMode(Matrix<double> const& A,
                                                          Matrix<double> const& B)
{
    return firstUnreachedMode(A, B, [](Complex<double> const& lambda, double const margin) {
        return lambda.re >= -margin;
    });
}

std::optional<Complex<double>> unobservableAxisMode(Matrix<double> const& A,
                                                    Matrix<double> const& Q)
{
    // [A - lambda I; Q] loses rank where [A^T - lambda I, Q] does (Q = Q^T).
    return firstUnreachedMode(A.transpose(), Q,
                              [](Complex<double> const& lambda, double const margin) {
                                  return std::fabs(lambda.re) <= margin;
                              });
}

std::optional<Complex<double>> uncontrollableUnstableDiscreteMode(Matrix<double> const& A,
                                                                  Matrix<double> const& B)
{
    return firstUnreachedMode(A, B, [](Complex<double> const& z, double) {
        return std::hypot(z.re, z.im) >= 1.0 - unitCircleTolerance;
    });
}

}  // namespace lqr

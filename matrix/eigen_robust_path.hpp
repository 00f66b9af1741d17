// The eigen solver's robust path (matrix/eigen.hpp), taken where its own
// iteration cannot finish:
//
//   robustSolve(A, H0, Q, application)   E from the real Schur form of A's
//                                        Hessenberg form H0 = Q^T A Q
//   scaledToUnity(M, exponent)           M scaled by a power of two to [0.5, 1)
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "matrix/balanced_schur.hpp"
#include "matrix/construction.hpp"
#include "matrix/hessenberg.hpp"
#include "matrix/householder.hpp"
#include "matrix/matrix_core.hpp"
#include "matrix/norms.hpp"
#include "matrix/real_schur.hpp"
#include "matrix/schur_eigenvectors.hpp"

namespace lqr::eigen_detail {

using Cplx = Complex<double>;

// M scaled by 2^-exponent, element by element (2^-exponent itself may not
// be representable), with exponent that of M's largest magnitude, so that
// the largest entry lies in [0.5, 1). A power of two scales exactly, short
// of the subnormal range.
inline Matrix<double> scaledToUnity(Matrix<double> const& M, int& exponent)
{
    double largest = 0.0;
    for (int i = 0; i < static_cast<int>(M.rowCount()); ++i) {
        for (int j = 0; j < static_cast<int>(M.columnCount()); ++j) {
            largest = std::max(largest, std::fabs(M(i, j)));
        }
    }
    exponent = 0;
    if (largest > 0.0) {
        std::frexp(largest, &exponent);
    }
    Matrix<double> scaledM(M.rowCount(), M.columnCount());
    for (int i = 0; i < static_cast<int>(M.rowCount()); ++i) {
        for (int j = 0; j < static_cast<int>(M.columnCount()); ++j) {
            scaledM(i, j) = std::ldexp(M(i, j), -exponent);
        }
    }
    return scaledM;
}

// E for a square A with finite entries by the robust path, from A's
// Hessenberg form H0 = Q^T A Q: H0 scaled by a power of two to entries of at
// most about one (or, when H0 overflowed, the Hessenberg form of A so
// scaled) brought to real Schur form T = Z^T A Z (matrix/real_schur.hpp),
// the eigenvalues read off T's blocks and the eigenvectors Z y from back
// substitution on T (matrix/schur_eigenvectors.hpp), each scaled to unit
// length. A complex pair's second member gets the exact conjugate of the
// first one's vector. Where that Schur iteration does not converge,
// balancedEigen's result.
inline Matrix<Cplx> robustSolve(Matrix<double> const& A, Matrix<double> const& H0,
                                Matrix<double> const& Q, householder::Application const application)
{
    std::uint32_t const n = A.rowCount();
    int exponent = 0;
    Matrix<double> T(0, 0);
    Matrix<double> Z(0, 0);
    if (allFinite(H0)) {
        T = scaledToUnity(H0, exponent);
        Z = Q.copy();
    } else {
        Z = identityMatrix(n);
        T = hessenberg_detail::reduce(scaledToUnity(A, exponent), &Z, application);
    }
    if (!realSchur(T, Z)) {
        // Where this Schur iteration cannot finish (the reduction above
        // underflowed into NaN on a matrix graded over hundreds of orders),
        // the balanced path of matrix/balanced_schur.hpp gives the result.
        if (std::optional<Matrix<Cplx>> E = balancedEigen(A)) {
            return *std::move(E);
        }
        throw MatrixException(message::eigenNoConvergence);
    }

    int const order = static_cast<int>(n);
    Matrix<Cplx> const lambda = schurEigenvalues(T);
    Matrix<Cplx> E(n, n + 1);
    for (int p = 0; p < order; ++p) {
        bool const secondOfPair = p > 0 && T(p, p - 1) != 0.0;
        if (secondOfPair) {
            for (int r = 0; r < order; ++r) {
                E(r, p) = E(r, p - 1).conjugate();
            }
        } else {
            std::vector<Cplx> const y = schurEigenvector(T, lambda(p, 0), p);
            for (int r = 0; r < order; ++r) {
                Cplx x;
                for (int q = 0; q < order; ++q) {
                    x += y[static_cast<std::size_t>(q)] * Z(r, q);
                }
                E(r, p) = x;
            }
            double const length = frobeniusNorm(E.columnVector(static_cast<unsigned>(p)));
            for (int r = 0; r < order; ++r) {
                E(r, p) = E(r, p) * (1.0 / length);
            }
        }
        E(p, order) =
            Cplx(std::ldexp(lambda(p, 0).re, exponent), std::ldexp(lambda(p, 0).im, exponent));
    }
    return E;
}

}  // namespace lqr::eigen_detail

// The real Schur decomposition of a real square matrix,
//
//   SchurDecomposition s = realSchurDecomposition(A)   A = Z T Z^T
//   eigenvaluesOfSchurForm(s.T)                        the eigenvalues, by position
//
// T quasi upper triangular in standard form: 1 x 1 blocks for real
// eigenvalues, 2 x 2 blocks [a b; c d] with a = d and b c < 0 for complex
// pairs a +- i sqrt(|b c|), every entry below the blocks exactly zero; Z
// orthogonal. The steps: A scaled by a power of two to entries of at most
// one (exact, and far from overflow in the squares of the reflections), the
// Hessenberg reduction with reflectors as vectors (matrix/hessenberg_reduction.hpp,
// 10/3 n^3 + 4/3 n^3), the Francis double-shift QR iteration of
// matrix/real_schur.hpp on H and Q (about 10 n^3 for T and 10 n^3 for Z;
// realSchurPadded, realSchur's bits on a copy of H laid out for the caches),
// each 2 x 2 block put in standard form (matrix/rotation.hpp, LAPACK's
// dlanv2), and T scaled back. This is the path of LAPACK's dgees without
// balancing: a caller that wants balancing balances first
// (matrix/balance.hpp) and carries Z back with unbalanceRows, which gives
// the (no longer orthogonal) basis P D Z of A's invariant subspaces.
//
// converged is false when the iteration exceeded its limit of 40 steps per
// eigenvalue; T and Z then hold the state reached, a Hessenberg matrix with
// A = Z T Z^T still. Throws MatrixException "Operatiorn void!!" for a
// non-square A and the non-finite text for a NaN or infinite entry.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "matrix/complex.hpp"
#include "matrix/dense_kernels.hpp"
#include "matrix/hessenberg_reduction.hpp"
#include "matrix/matrix_core.hpp"
#include "matrix/norms.hpp"
#include "matrix/real_schur.hpp"
#include "matrix/rotation.hpp"

namespace lqr {

struct SchurDecomposition {
    Matrix<double> T;
    Matrix<double> Z;
    bool converged;
};

namespace schur_decomposition_detail {

// The exponent e of 2 with max |M(i, j)| in [2^(e-1), 2^e), 0 for a zero M.
inline int magnitudeExponent(Matrix<double> const& M)
{
    double const* const m = kernels::data(M);
    std::size_t const count = std::size_t{M.rowCount()} * M.columnCount();
    double largest = 0.0;
    for (std::size_t p = 0; p < count; ++p) {
        largest = std::max(largest, std::fabs(m[p]));
    }
    int exponent = 0;
    if (largest > 0.0) {
        std::frexp(largest, &exponent);
    }
    return exponent;
}

inline void scaleByPowerOfTwo(Matrix<double>& M, int const exponent)
{
    double* const m = kernels::data(M);
    std::size_t const count = std::size_t{M.rowCount()} * M.columnCount();
    for (std::size_t p = 0; p < count; ++p) {
        m[p] = std::ldexp(m[p], exponent);
    }
}

}  // namespace schur_decomposition_detail

inline SchurDecomposition realSchurDecomposition(Matrix<double> const& A)
{
    using namespace schur_decomposition_detail;
    if (!kernels::isSquare(A)) {
        throw MatrixException(message::operationVoid);
    }
    if (!allFinite(A)) {
        throw MatrixException(message::nonFiniteEntry);
    }
    int const exponent = magnitudeExponent(A);
    Matrix<double> scaledA = A.copy();
    scaleByPowerOfTwo(scaledA, -exponent);
    HessenbergReduction r = reduceToHessenberg(std::move(scaledA));
    bool const converged = realSchurPadded(r.H, r.Q);
    std::size_t const n = r.H.rowCount();
    if (converged) {
        double const* const t = kernels::data(r.H);
        for (std::size_t p = 0; p + 1 < n; ++p) {
            if (t[(p + 1) * n + p] != 0.0) {
                Rotation const g = standardizeBlockOf(r.H, p);
                rotateColumns(r.Q, p, p + 1, g, 0, n);
                ++p;  // a block that split is two 1 x 1 blocks: skip both rows
            }
        }
    }
    scaleByPowerOfTwo(r.H, exponent);
    return {r.H, r.Q, converged};
}

// The eigenvalues of a real Schur form in standard form, by position: a
// 1 x 1 block's entry, a 2 x 2 block's pair a +- i sqrt(|b| |c|), the one of
// positive imaginary part first.
inline std::vector<Complex<double>> eigenvaluesOfSchurForm(Matrix<double> const& T)
{
    std::size_t const n = T.rowCount();
    double const* const t = kernels::data(T);
    std::vector<Complex<double>> values(n);
    for (std::size_t p = 0; p < n; ++p) {
        if (p + 1 < n && t[(p + 1) * n + p] != 0.0) {
            double const re = t[p * n + p];
            double const im =
                std::sqrt(std::fabs(t[p * n + p + 1])) * std::sqrt(std::fabs(t[(p + 1) * n + p]));
            values[p] = Complex<double>(re, im);
            values[p + 1] = Complex<double>(re, -im);
            ++p;
        } else {
            values[p] = Complex<double>(t[p * n + p], 0.0);
        }
    }
    return values;
}

}  // namespace lqr

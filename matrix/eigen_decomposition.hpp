// The eigen solver's result as a type of its own, and the eigenvalues alone
// by the field's fast path:
//
//   EigenDecomposition e = eigenDecomposition(A, tolerance)
//       e.values[j], column j of e.vectors, e.path: exactly the bits of
//       A.eigen(tolerance) (its E(j, n) and column j), and which path gave them
//   eigenvaluesOf(A)
//       the eigenvalues of A: balanced (matrix/balance.hpp), scaled by a
//       power of two to entries of at most one, reduced to
//       Hessenberg form with reflectors as vectors
//       (matrix/hessenberg_reduction.hpp, 10/3 n^3) and taken to the diagonal
//       blocks of the real Schur form by the Francis iteration on the active
//       window only (realSchurDiagonal, matrix/real_schur.hpp), as LAPACK's
//       dgeev does for eigenvalues alone; a 2 x 2 block's pair from its
//       standard form (matrix/rotation.hpp), positive imaginary part first.
//       About 10 n^3 operations, backward stable.
//   Eigensystem e = eigensystemOf(A)
//       the eigenvalues and unit right eigenvectors of A by the same fast
//       path with vectors, as dgeev with its right vectors: balanced,
//       scaled, reduced to Hessenberg form with Q, taken to real Schur form
//       T = Z^T A~ Z (realSchurPadded, matrix/real_schur.hpp), each eigenvector y of T by
//       back substitution (matrix/schur_eigenvectors.hpp), Z y taken back
//       through the balancing and scaled to unit length; a complex pair's
//       second member gets the exact conjugate of the first one's vector.
//       About 25 n^3 operations. values[j] is the eigenvalue of column j,
//       in the order of T's diagonal.
//
// eigenDecomposition is the built-in report's solver (matrix/eigen.hpp) unpacked, for
// every caller but the matrix class's own A.eigen, which keeps the packed matrix;
// eigenvaluesOf is for the eigenvalues a design needs for itself (closed-loop
// poles), which need neither its fixed bits nor its iteration.
//
// eigenDecomposition throws what A.eigen throws; eigenvaluesOf and
// eigensystemOf throw
// "Operatiorn void!!" for a non-square A, the non-finite text for a NaN or
// infinite entry and the Schur form's text when the iteration exceeds its
// limit.
#pragma once

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "matrix/balance.hpp"
#include "matrix/balanced_schur.hpp"
#include "matrix/complex.hpp"
#include "matrix/dense_kernels.hpp"
#include "matrix/eigen.hpp"
#include "matrix/hessenberg_reduction.hpp"
#include "matrix/matrix_core.hpp"
#include "matrix/real_schur.hpp"
#include "matrix/rotation.hpp"
#include "matrix/schur_decomposition.hpp"
#include "matrix/schur_eigenvectors.hpp"

namespace lqr {

// The path of the eigen solver that gave the result: its own double-shift
// iteration and eigenvector recursion, or the robust path (real Schur form
// and back substitution), for the reason given.
enum class EigenPath { iteration, robust };
enum class EigenRobustReason {
    none,             // the iteration's own path
    stall,            // eigenStallSweeps sweeps in a row without a deflation
    overflow,         // the iteration met a non-finite value
    reducible,        // the Hessenberg form has an exactly zero subdiagonal entry
    nonFiniteVector,  // the recursion gave a non-finite vector
};

struct EigenDecomposition {
    std::vector<Complex<double>> values;
    Matrix<Complex<double>> vectors;  // column j: the unit eigenvector of values[j]
    EigenPath path;
    EigenRobustReason reason;
};

inline EigenDecomposition eigenDecomposition(Matrix<double> const& A, double const tolerance)
{
    return onlyMatrixException([&] {
        if (A.rowCount() != A.columnCount()) {
            throw MatrixException(message::operationVoid);
        }
        eigen_detail::EigenPath detailPath = eigen_detail::EigenPath::iteration;
        Matrix<Complex<double>> const E =
            eigen_detail::solve(A, tolerance, householder::Application::structured, &detailPath);
        int const n = static_cast<int>(A.rowCount());
        EigenDecomposition result{std::vector<Complex<double>>(A.rowCount()),
                                  Matrix<Complex<double>>(A.rowCount(), A.rowCount()),
                                  EigenPath::iteration, EigenRobustReason::none};
        for (int i = 0; i < n; ++i) {
            result.values[static_cast<std::size_t>(i)] = E(i, n);
            for (int j = 0; j < n; ++j) {
                result.vectors(i, j) = E(i, j);
            }
        }
        switch (detailPath) {
            case eigen_detail::EigenPath::iteration:
                break;
            case eigen_detail::EigenPath::robustAfterStall:
                result.reason = EigenRobustReason::stall;
                break;
            case eigen_detail::EigenPath::robustAfterOverflow:
                result.reason = EigenRobustReason::overflow;
                break;
            case eigen_detail::EigenPath::robustReducible:
                result.reason = EigenRobustReason::reducible;
                break;
            case eigen_detail::EigenPath::robustNonFiniteVector:
                result.reason = EigenRobustReason::nonFiniteVector;
                break;
        }
        if (result.reason != EigenRobustReason::none) {
            result.path = EigenPath::robust;
        }
        return result;
    });
}

inline std::vector<Complex<double>> eigenvaluesOf(Matrix<double> const& A)
{
    if (!kernels::isSquare(A)) {
        throw MatrixException(message::operationVoid);
    }
    Matrix<double> B = A.copy();
    balance(B);  // also refuses a non-finite entry
    // Entries of at most one, by a power of two, as in realSchurDecomposition.
    int const exponent = schur_decomposition_detail::magnitudeExponent(B);
    schur_decomposition_detail::scaleByPowerOfTwo(B, -exponent);
    HessenbergReduction r = reduceToHessenberg(std::move(B), false);
    if (!realSchurDiagonal(r.H)) {
        throw MatrixException(message::schurNoConvergence);
    }
    std::size_t const n = r.H.rowCount();
    double const* const t = kernels::data(r.H);
    std::vector<Complex<double>> values(n);
    for (std::size_t p = 0; p < n; ++p) {
        if (p + 1 < n && t[(p + 1) * n + p] != 0.0) {
            StandardBlock const b = standardizeBlock(t[p * n + p], t[p * n + p + 1],
                                                     t[(p + 1) * n + p], t[(p + 1) * n + p + 1]);
            // A pair, or two real eigenvalues when the block was real.
            bool const swapOrder = b.rt1i < 0.0;
            values[p] = Complex<double>(b.rt1r, swapOrder ? b.rt2i : b.rt1i);
            values[p + 1] = Complex<double>(b.rt2r, swapOrder ? b.rt1i : b.rt2i);
            ++p;
        } else {
            values[p] = Complex<double>(t[p * n + p], 0.0);
        }
    }
    for (Complex<double>& v : values) {
        v = Complex<double>(std::ldexp(v.re, exponent), std::ldexp(v.im, exponent));
    }
    return values;
}

struct Eigensystem {
    std::vector<Complex<double>> values;
    Matrix<Complex<double>> vectors;  // column j: the unit eigenvector of values[j]
    // The balancing's scale of each state of A (P D's entry of the state,
    // matrix/balance.hpp; 1 for a state whose eigenvalue balancing
    // isolates): in the states x_i / stateScales[i] A is balanced.
    std::vector<double> stateScales;
};

inline Eigensystem eigensystemOf(Matrix<double> const& A)
{
    if (!kernels::isSquare(A)) {
        throw MatrixException(message::operationVoid);
    }
    std::uint32_t const n = A.rowCount();
    BalancedSchur s = balancedSchur(A, SchurLayout::padded);
    if (!s.converged) {
        throw MatrixException(message::schurNoConvergence);
    }
    Balancing const& balancing = s.balancing;
    int const exponent = s.exponent;
    Matrix<double> const& T = s.T;
    Matrix<double> const& Z = s.Z;
    Matrix<Complex<double>> const lambda = schurEigenvalues(T);

    // The real and imaginary parts of the vectors of the balanced matrix,
    // Z y: y is zero below the block of its eigenvalue.
    int const order = static_cast<int>(n);
    Matrix<double> re(n, n);
    Matrix<double> im(n, n);
    for (int p = 0; p < order; ++p) {
        bool const secondOfPair = p > 0 && T(p, p - 1) != 0.0;
        if (secondOfPair) {
            continue;
        }
        std::vector<Complex<double>> const y = schurEigenvector(T, lambda(p, 0), p);
        int const last = p + 1 < order && T(p + 1, p) != 0.0 ? p + 1 : p;
        for (int i = 0; i < order; ++i) {
            double sumRe = 0.0;
            double sumIm = 0.0;
            for (int q = 0; q <= last; ++q) {
                sumRe += Z(i, q) * y[static_cast<std::size_t>(q)].re;
                sumIm += Z(i, q) * y[static_cast<std::size_t>(q)].im;
            }
            re(i, p) = sumRe;
            im(i, p) = sumIm;
        }
    }
    unbalanceRows(balancing, re);
    unbalanceRows(balancing, im);
    Matrix<double> scales(n, 1);
    for (int i = 0; i < order; ++i) {
        scales(i, 0) = 1.0;
    }
    unbalanceRows(balancing, scales);

    Eigensystem result{std::vector<Complex<double>>(n), Matrix<Complex<double>>(n, n),
                       std::vector<double>(n)};
    for (int i = 0; i < order; ++i) {
        result.stateScales[static_cast<std::size_t>(i)] = scales(i, 0);
    }
    for (int p = 0; p < order; ++p) {
        Complex<double> const value = lambda(p, 0);
        result.values[static_cast<std::size_t>(p)] =
            Complex<double>(std::ldexp(value.re, exponent), std::ldexp(value.im, exponent));
        bool const secondOfPair = p > 0 && T(p, p - 1) != 0.0;
        if (secondOfPair) {
            for (int i = 0; i < order; ++i) {
                result.vectors(i, p) = result.vectors(i, p - 1).conjugate();
            }
            continue;
        }
        double length = 0.0;
        for (int i = 0; i < order; ++i) {
            length = std::hypot(length, std::hypot(re(i, p), im(i, p)));
        }
        for (int i = 0; i < order; ++i) {
            result.vectors(i, p) = Complex<double>(re(i, p) / length, im(i, p) / length);
        }
    }
    return result;
}

}  // namespace lqr

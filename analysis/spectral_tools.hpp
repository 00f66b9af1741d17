// The dense kernels that the loop analyses need beyond the matrix library's
// own: the singular values of a complex matrix, the inverse of a complex
// matrix, and the balancing of a system's states.
//
//   singularValues(M)          the singular values of a complex m x m M, descending
//   largestSingularValue(M)    sigma_max of a complex M alone
//   complexInverse(V)          V^-1 for a complex square V, or nothing when singular
//   balanceSystem(A, B, C)     the states of (A, B, C) scaled by powers of two
//
// singularValues is the one-sided Jacobi method of Hestenes with complex
// rotations of the columns of M itself (Demmel and Veselic, "Jacobi's method
// is more accurate than QR", SIAM J. Matrix Anal. Appl. 13, 1992): every
// singular value to a few units in the last place of the largest, in about
// 14 m^3 operations a sweep. complexInverse solves the real 2n x 2n form
// by LU with partial pivoting (matrix/lu_decomposition.hpp).
//
// largestSingularValue takes the largest eigenvalue of the Hermitian M^H M
// as that of its real symmetric form [[Re, -Im], [Im, Re]] of order 2m:
// Householder tridiagonalisation (4/3 (2m)^3 operations) and bisection on
// the Sturm sequence of the tridiagonal matrix to the last bit, sigma_max^2
// to a few units of its last place: about 15 m^3 operations against the
// Jacobi method's 14 m^3 a sweep, and no vectors.
//
// balanceSystem scales the states in place, A <- D^-1 A D, B <- D^-1 B,
// C <- C D with D diagonal of powers of two (exact), so that each state's
// row of [A, B] and its column of [A; C] have 2-norms within a factor of
// about two: dgebal's scaling loop on the system (the system balancing of
// SLICOT's TB01ID), without permutations. The balanced system is the same,
// to the power-of-two steps of the scaling, whatever the units of the
// states; the loop's form (analysis/loop_form.hpp) and the zeros
// (analysis/zeros.hpp) take it.
#pragma once

#include <optional>
#include <vector>

#include "matrix/matrix.hpp"

namespace lqr::analysis_detail {

std::vector<double> singularValues(Matrix<Complex<double>> const& M);

double largestSingularValue(Matrix<Complex<double>> const& M);

std::optional<Matrix<Complex<double>>> complexInverse(Matrix<Complex<double>> const& V);

void balanceSystem(Matrix<double>& A, Matrix<double>& B, Matrix<double>& C);

// |z| without overflow or underflow of the squares.
inline double magnitude(Complex<double> const& z)
{
    return std::hypot(z.re, z.im);
}

}  // namespace lqr::analysis_detail

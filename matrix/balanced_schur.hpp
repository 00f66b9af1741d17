// The real Schur form of a balanced matrix, as LAPACK's dgeev computes it,
// and the eigen solver's last resort built on it:
//
//   BalancedSchur s = balancedSchur(A)
//       A balanced (matrix/balance.hpp), scaled by a power of two to entries
//       of at most one, reduced to Hessenberg form with reflectors as
//       vectors (matrix/hessenberg_reduction.hpp) and taken to real Schur
//       form T = Z^T A~ Z (matrix/real_schur.hpp); converged is false when
//       the iteration exceeded its limit.
//   std::optional<Matrix<Complex<double>>> E = balancedEigen(A)
//       the eigenvalues and unit eigenvectors of A from that form, packed as
//       A.eigen packs them (E(i, j) component i of vector j, E(j, n) value
//       j); nothing when the iteration did not converge.
//
// balancedEigen is what the eigen solver (matrix/eigen.hpp) turns to where
// its robust path cannot finish: that path reduces the unbalanced matrix by
// the built-in report's explicit reflectors, whose squares underflow on a
// matrix graded over hundreds of orders of magnitude (A = [[0, -2],
// [2.6e161, 0]] in a Hamiltonian, with entries 1 and 2 beside 2.6e161, gives
// a reflector of norm 4.9e-324 and then NaN), and a Schur iteration on NaN
// never converges. Balancing takes such a grading out, the reflectors as
// vectors scale against underflow (LAPACK's dlarfg), and the back
// transformation below scales each vector by powers of two before it
// multiplies by the balancing's factors, so that no finite matrix gives a
// non-finite vector. An eigenvalue whose modulus exceeds the largest double
// is infinite, as the unscaled arithmetic would give it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "matrix/balance.hpp"
#include "matrix/complex.hpp"
#include "matrix/hessenberg_reduction.hpp"
#include "matrix/matrix_core.hpp"
#include "matrix/real_schur.hpp"
#include "matrix/schur_decomposition.hpp"
#include "matrix/schur_eigenvectors.hpp"

namespace lqr {

struct BalancedSchur {
    Balancing balancing;
    int exponent;  // A~ is the balanced A times 2^-exponent
    Matrix<double> T;
    Matrix<double> Z;
    bool converged;
};

// Throws MatrixException "Operatiorn void!!" for a non-square A and the
// non-finite text for a NaN or infinite entry. SchurLayout::padded runs
// realSchurPadded, the same bits faster at orders 256 and 512; the eigen
// solver's last resort keeps realSchur itself.
enum class SchurLayout { plain, padded };

inline BalancedSchur balancedSchur(Matrix<double> const& A,
                                   SchurLayout const layout = SchurLayout::plain)
{
    if (!kernels::isSquare(A)) {
        throw MatrixException(message::operationVoid);
    }
    Matrix<double> B = A.copy();
    Balancing balancing = balance(B);  // also refuses a non-finite entry
    int const exponent = schur_decomposition_detail::magnitudeExponent(B);
    schur_decomposition_detail::scaleByPowerOfTwo(B, -exponent);
    HessenbergReduction r = reduceToHessenberg(std::move(B), true);
    Matrix<double> T = std::move(r.H);
    Matrix<double> Z = std::move(r.Q);
    bool const converged = layout == SchurLayout::padded ? realSchurPadded(T, Z) : realSchur(T, Z);
    return {std::move(balancing), exponent, std::move(T), std::move(Z), converged};
}

namespace balanced_schur_detail {

using Cplx = Complex<double>;

// The binary exponent of the larger part of z's magnitude; none for zero.
inline std::optional<int> exponentOf(Cplx const& z)
{
    double const m = std::max(std::fabs(z.re), std::fabs(z.im));
    if (m == 0.0) {
        return std::nullopt;
    }
    return std::ilogb(m);
}

// x scaled by a power of two so that its largest part is about one.
inline void scaleToUnity(std::vector<Cplx>& x)
{
    std::optional<int> top;
    for (Cplx const& v : x) {
        if (std::optional<int> const e = exponentOf(v); e && (!top || *e > *top)) {
            top = e;
        }
    }
    for (Cplx& v : x) {
        v = Cplx(std::ldexp(v.re, -top.value_or(0)), std::ldexp(v.im, -top.value_or(0)));
    }
}

// The eigenvector of A~'s eigenvalue at p, Z y, carried back through the
// balancing and scaled to unit length. Each step keeps the vector's largest
// part near one: y and Z y are scaled by powers of two, and the balancing's
// factors, powers of two themselves, are applied by ldexp together with the
// shift that brings the largest scaled component to about one, so that
// nothing overflows (tiny components may underflow: their share of a unit
// vector is below the rounding of the largest).
inline std::vector<Cplx> balancedVector(BalancedSchur const& s, Cplx const& value, int const p)
{
    int const n = static_cast<int>(s.T.rowCount());
    std::vector<Cplx> y = schurEigenvector(s.T, value, p);
    scaleToUnity(y);
    std::vector<Cplx> x(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        for (int q = 0; q < n; ++q) {
            x[static_cast<std::size_t>(i)] += y[static_cast<std::size_t>(q)] * s.Z(i, q);
        }
    }
    scaleToUnity(x);

    // D's exponents: the scaled rows low .. high (none when low == high,
    // where scale[low] may hold an index); the permutation alone is left to
    // unbalanceRows, with factors of one.
    Balancing permutation = s.balancing;
    std::vector<int> factor(static_cast<std::size_t>(n), 0);
    for (int i = permutation.low; i <= permutation.high && permutation.low < permutation.high;
         ++i) {
        factor[static_cast<std::size_t>(i)] =
            std::ilogb(permutation.scale[static_cast<std::size_t>(i)]);
        permutation.scale[static_cast<std::size_t>(i)] = 1.0;
    }
    std::optional<int> top;
    for (int i = 0; i < n; ++i) {
        std::optional<int> const e = exponentOf(x[static_cast<std::size_t>(i)]);
        int const scaled = e.value_or(0) + factor[static_cast<std::size_t>(i)];
        if (e && (!top || scaled > *top)) {
            top = scaled;
        }
    }
    Matrix<double> parts(static_cast<std::uint32_t>(n), 2);
    for (int i = 0; i < n; ++i) {
        int const shift = factor[static_cast<std::size_t>(i)] - top.value_or(0);
        parts(i, 0) = std::ldexp(x[static_cast<std::size_t>(i)].re, shift);
        parts(i, 1) = std::ldexp(x[static_cast<std::size_t>(i)].im, shift);
    }
    unbalanceRows(permutation, parts);
    double length = 0.0;
    for (int i = 0; i < n; ++i) {
        length = std::hypot(length, std::hypot(parts(i, 0), parts(i, 1)));
    }
    for (int i = 0; i < n; ++i) {
        x[static_cast<std::size_t>(i)] = Cplx(parts(i, 0) / length, parts(i, 1) / length);
    }
    return x;
}

}  // namespace balanced_schur_detail

// A must be square with finite entries (the eigen solver has checked both).
inline std::optional<Matrix<Complex<double>>> balancedEigen(Matrix<double> const& A)
{
    using balanced_schur_detail::Cplx;
    BalancedSchur const s = balancedSchur(A);
    if (!s.converged) {
        return std::nullopt;
    }
    int const n = static_cast<int>(A.rowCount());
    Matrix<Cplx> const lambda = schurEigenvalues(s.T);
    Matrix<Cplx> E(A.rowCount(), A.rowCount() + 1);
    for (int p = 0; p < n; ++p) {
        bool const secondOfPair = p > 0 && s.T(p, p - 1) != 0.0;
        std::vector<Cplx> const x = secondOfPair
                                        ? std::vector<Cplx>()
                                        : balanced_schur_detail::balancedVector(s, lambda(p, 0), p);
        for (int r = 0; r < n; ++r) {
            E(r, p) = secondOfPair ? E(r, p - 1).conjugate() : x[static_cast<std::size_t>(r)];
        }
        E(p, n) =
            Cplx(std::ldexp(lambda(p, 0).re, s.exponent), std::ldexp(lambda(p, 0).im, s.exponent));
    }
    return E;
}

}  // namespace lqr

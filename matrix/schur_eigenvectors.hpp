// Eigenvalues and eigenvectors of a matrix in real Schur form, by back
// substitution:
//
//   schurEigenvalues(T)          the eigenvalues of the quasi-triangular T,
//                                by position: a 1 x 1 block's entry, a 2 x 2
//                                block's pair with the positive imaginary
//                                part first
//   schurEigenvector(T, lambda, p)
//                                a solution y of (T - lambda I) y = 0 for
//                                the eigenvalue lambda of the block at p
//
// The vector starts in the block of its eigenvalue (a one at p for a real
// eigenvalue, the block's own null vector for a complex one) and is
// completed upwards block by block, each 1 x 1 or 2 x 2 system solved with
// partial pivoting. A pivot smaller than smin = eps max(|lambda|, max |T|)
// (at least the safe minimum) is replaced by smin, as LAPACK's dtrevc and
// dhsein do with their perturbations: an eigenvalue that
// recurs higher up (a repeated or defective one) then gives a large but
// finite component instead of a division by zero, and the vector stays an
// eigenvector up to a residual of order smin. The vector is rescaled
// whenever it grows past a large bound, and a block whose solution would
// overflow is solved again on a scaled-down vector, so that it never
// overflows.
//
// T must be a real Schur form as realSchur (matrix/real_schur.hpp) leaves
// it: a 2 x 2 block where, and only where, a subdiagonal entry is not zero.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "matrix/complex.hpp"
#include "matrix/matrix_core.hpp"

namespace lqr {

namespace schur_detail {

using Cplx = Complex<double>;

// True when rows p and p + 1 of T form a 2 x 2 block.
inline bool startsPair(Matrix<double> const& T, int const p)
{
    return p + 1 < static_cast<int>(T.rowCount()) && T(p + 1, p) != 0.0;
}

// x / d by Smith's algorithm (smithQuotient, matrix/complex.hpp).
inline Cplx quotient(Cplx const& x, Cplx const& d)
{
    return smithQuotient(x, d);
}

// x / d, with d replaced by smin when it is smaller than that.
inline Cplx guardedQuotient(Cplx const& x, Cplx d, double const smin)
{
    if (modulus(d) < smin) {
        d = Cplx(smin, 0.0);
    }
    return quotient(x, d);
}

// The solution of the 2 x 2 complex system [[a, b], [c, d]] y = r, by
// Gaussian elimination with partial pivoting; a pivot below smin is
// replaced by smin.
inline void solve2x2(Cplx const& a, Cplx const& b, Cplx const& c, Cplx const& d, Cplx const& r0,
                     Cplx const& r1, double const smin, Cplx& y0, Cplx& y1)
{
    if (modulus(a) >= modulus(c)) {
        Cplx const pivot = modulus(a) < smin ? Cplx(smin, 0.0) : a;
        Cplx const factor = quotient(c, pivot);
        Cplx const d2 = d - factor * b;
        Cplx const r2 = r1 - factor * r0;
        y1 = guardedQuotient(r2, d2, smin);
        y0 = quotient(r0 - b * y1, pivot);
    } else {
        Cplx const factor = quotient(a, c);
        Cplx const b2 = b - factor * d;
        Cplx const r2 = r0 - factor * r1;
        y1 = guardedQuotient(r2, b2, smin);
        y0 = quotient(r1 - d * y1, c);
    }
}

inline void rescaleIfLarge(std::vector<Cplx>& y, int const from, int const to)
{
    double const bound = 1e100;
    double largest = 0.0;
    for (int i = from; i <= to; ++i) {
        largest = std::max({largest, std::fabs(y[i].re), std::fabs(y[i].im)});
    }
    if (largest > bound) {
        double const s = 1.0 / largest;
        for (int i = from; i <= to; ++i) {
            y[i] = y[i] * s;
        }
    }
}

}  // namespace schur_detail

inline Matrix<Complex<double>> schurEigenvalues(Matrix<double> const& T)
{
    using schur_detail::Cplx;
    int const n = static_cast<int>(T.rowCount());
    Matrix<Cplx> lambda(T.rowCount(), 1);
    for (int p = 0; p < n; ++p) {
        if (!schur_detail::startsPair(T, p)) {
            lambda(p, 0) = Cplx(T(p, p), 0.0);
            continue;
        }
        double const half = 0.5 * (T(p, p) - T(p + 1, p + 1));
        double const q = half * half + T(p + 1, p) * T(p, p + 1);
        double const re = T(p + 1, p + 1) + half;
        double const im = std::sqrt(std::max(-q, 0.0));
        lambda(p, 0) = Cplx(re, im);
        lambda(p + 1, 0) = Cplx(re, -im);
        ++p;
    }
    return lambda;
}

// y, n entries, with (T - lambda I) y = 0 up to the residual described
// above; lambda is the eigenvalue that schurEigenvalues gives at p, and p is
// a 1 x 1 block or the first row of a 2 x 2 block.
inline std::vector<Complex<double>> schurEigenvector(Matrix<double> const& T,
                                                     Complex<double> const& lambda, int const p)
{
    using namespace schur_detail;
    int const n = static_cast<int>(T.rowCount());
    double const eps = std::numeric_limits<double>::epsilon();
    double const smallNumber = std::numeric_limits<double>::min() * (n / eps);
    double largestEntry = 0.0;
    for (int r = 0; r < n; ++r) {
        for (int c = std::max(0, r - 1); c < n; ++c) {
            largestEntry = std::max(largestEntry, std::fabs(T(r, c)));
        }
    }
    double const smin = std::max(
        eps * std::max(std::fabs(lambda.re) + std::fabs(lambda.im), largestEntry), smallNumber);

    std::vector<Cplx> y(static_cast<std::size_t>(n));
    int top = p;
    if (!startsPair(T, p)) {
        y[p] = Cplx(1.0, 0.0);
    } else {
        // A null vector of the block [[a, b], [c, d]] - lambda I, from the
        // row with the larger off-diagonal entry.
        double const a = T(p, p);
        double const b = T(p, p + 1);
        double const c = T(p + 1, p);
        double const d = T(p + 1, p + 1);
        if (std::fabs(b) >= std::fabs(c)) {
            y[p] = Cplx(b, 0.0);
            y[p + 1] = Cplx(lambda.re - a, lambda.im);
        } else {
            y[p] = Cplx(lambda.re - d, lambda.im);
            y[p + 1] = Cplx(c, 0.0);
        }
    }
    int const bottom = startsPair(T, p) ? p + 1 : p;

    // Blocks above, from the nearest upwards.
    int i = top - 1;
    while (i >= 0) {
        bool const pair = i > 0 && T(i, i - 1) != 0.0;
        int const first = pair ? i - 1 : i;
        Cplx r0;
        Cplx r1;
        for (int j = i + 1; j <= bottom; ++j) {
            r1 = r1 - y[j] * T(i, j);
            if (pair) {
                r0 = r0 - y[j] * T(first, j);
            }
        }
        // A quotient by a pivot near smin may overflow: then the part of
        // the vector found so far, and the right-hand side with it, is
        // scaled down by a power of two and the block solved again.
        for (int attempt = 0;; ++attempt) {
            Cplx y0;
            Cplx y1;
            if (!pair) {
                y1 = guardedQuotient(r1, Cplx(T(i, i) - lambda.re, -lambda.im), smin);
            } else {
                Cplx const a(T(first, first) - lambda.re, -lambda.im);
                Cplx const b(T(first, i), 0.0);
                Cplx const c(T(i, first), 0.0);
                Cplx const d(T(i, i) - lambda.re, -lambda.im);
                solve2x2(a, b, c, d, r0, r1, smin, y0, y1);
            }
            double const size =
                std::max({std::fabs(y0.re), std::fabs(y0.im), std::fabs(y1.re), std::fabs(y1.im)});
            if (size <= 1e290 || attempt == 4) {
                y[i] = y1;
                if (pair) {
                    y[first] = y0;
                }
                break;
            }
            double const down = 0x1p-600;
            for (int j = i + 1; j <= bottom; ++j) {
                y[j] = y[j] * down;
            }
            r0 = r0 * down;
            r1 = r1 * down;
        }
        rescaleIfLarge(y, first, bottom);
        i = first - 1;
    }
    return y;
}

}  // namespace lqr

// Solves with a real quasi upper triangular matrix T, as the real Schur form
// gives it (1 x 1 and 2 x 2 diagonal blocks, a 2 x 2 block where T(k+1, k)
// is not zero, every entry below the blocks zero):
//
//   solveQuasiTriangular(N, R)           X = N^-1 R, real, R n x k
//   solveShifted(T, s, Xre, Xim, k)      X <- (s I - T)^-1 X for a complex s,
//                                        X n x k in two row-major arrays
//   solveShiftedTransposed(T, s, y)      y <- (s I - T)^-T y, one vector
//   quasiTriangularEigenvalues(T)        the eigenvalues of the diagonal blocks
//
// Back substitution by blocks from the bottom (forward substitution for the
// transpose), each row's sum over the rows already solved in increasing
// column order along the row-major storage, a 2 x 2 block by Cramer's rule
// with Smith's division. About n^2 k operations (real), 2 n^2 k (complex
// shifts, real T): the solves of a frequency response on a Schur form,
// where a Hessenberg form needs an elimination first (Laub 1981).
#pragma once

#include <cmath>
#include <complex>
#include <cstddef>
#include <vector>

#include "matrix/complex.hpp"
#include "matrix/dense_kernels.hpp"
#include "matrix/matrix_core.hpp"

namespace lqr {

namespace quasi_triangular_detail {

using C = std::complex<double>;

// a / b by Smith's method (smithQuotient, matrix/complex.hpp): no overflow
// where the squares of b would.
inline C divide(C const a, C const b)
{
    Complex<double> const q =
        smithQuotient(Complex<double>(a.real(), a.imag()), Complex<double>(b.real(), b.imag()));
    return {q.re, q.im};
}

// The size of the diagonal block that ends at row k (1 or 2).
inline std::size_t blockEndingAt(double const* t, std::size_t const n, std::size_t const k)
{
    return k > 0 && t[k * n + k - 1] != 0.0 ? 2 : 1;
}

// x <- [[s - a, -b], [-c, s - d]]^-1 x for the pair (x0, x1).
inline void solveBlock(C const s, double const a, double const b, double const c, double const d,
                       C& x0, C& x1)
{
    C const p = s - a;
    C const q = s - d;
    C const det = p * q - b * c;
    C const y0 = divide(q * x0 + b * x1, det);
    C const y1 = divide(c * x0 + p * x1, det);
    x0 = y0;
    x1 = y1;
}

}  // namespace quasi_triangular_detail

// X = N^-1 R for a real quasi upper triangular N (its diagonal blocks
// invertible); R n x k.
inline Matrix<double> solveQuasiTriangular(Matrix<double> const& N, Matrix<double> const& R)
{
    std::size_t const n = N.rowCount();
    std::size_t const k = R.columnCount();
    Matrix<double> X = R.copy();
    double const* const t = kernels::data(N);
    double* const x = kernels::data(X);
    for (std::size_t last = n; last > 0;) {
        std::size_t const end = last - 1;
        std::size_t const size = quasi_triangular_detail::blockEndingAt(t, n, end);
        std::size_t const first = end + 1 - size;
        last = first;
        for (std::size_t i = first; i <= end; ++i) {
            for (std::size_t j = end + 1; j < n; ++j) {
                kernels::axpy(-t[i * n + j], x + j * k, x + i * k, k);
            }
        }
        if (size == 1) {
            kernels::scale(1.0 / t[end * n + end], x + end * k, k);
            continue;
        }
        double const a = t[first * n + first], b = t[first * n + end];
        double const c = t[end * n + first], d = t[end * n + end];
        double const det = a * d - b * c;
        for (std::size_t col = 0; col < k; ++col) {
            double const x0 = x[first * k + col], x1 = x[end * k + col];
            x[first * k + col] = (d * x0 - b * x1) / det;
            x[end * k + col] = (a * x1 - c * x0) / det;
        }
    }
    return X;
}

// X <- (s I - T)^-1 X, X's rows i at xre[i k ..], xim[i k ..].
inline void solveShifted(Matrix<double> const& T, std::complex<double> const s, double* const xre,
                         double* const xim, std::size_t const k)
{
    using namespace quasi_triangular_detail;
    std::size_t const n = T.rowCount();
    double const* const t = kernels::data(T);
    for (std::size_t last = n; last > 0;) {
        std::size_t const end = last - 1;
        std::size_t const size = blockEndingAt(t, n, end);
        std::size_t const first = end + 1 - size;
        last = first;
        for (std::size_t i = first; i <= end; ++i) {
            if (k == 1) {
                xre[i] += kernels::dot(t + i * n + end + 1, xre + end + 1, n - end - 1);
                xim[i] += kernels::dot(t + i * n + end + 1, xim + end + 1, n - end - 1);
                continue;
            }
            for (std::size_t j = end + 1; j < n; ++j) {
                kernels::axpy(t[i * n + j], xre + j * k, xre + i * k, k);
                kernels::axpy(t[i * n + j], xim + j * k, xim + i * k, k);
            }
        }
        for (std::size_t col = 0; col < k; ++col) {
            if (size == 1) {
                C const y = divide(C(xre[end * k + col], xim[end * k + col]), s - t[end * n + end]);
                xre[end * k + col] = y.real();
                xim[end * k + col] = y.imag();
                continue;
            }
            C x0(xre[first * k + col], xim[first * k + col]);
            C x1(xre[end * k + col], xim[end * k + col]);
            solveBlock(s, t[first * n + first], t[first * n + end], t[end * n + first],
                       t[end * n + end], x0, x1);
            xre[first * k + col] = x0.real();
            xim[first * k + col] = x0.imag();
            xre[end * k + col] = x1.real();
            xim[end * k + col] = x1.imag();
        }
    }
}

// y <- (s I - T)^-T y: forward substitution, each solved block's row of T
// then taken out of the rows below it.
inline void solveShiftedTransposed(Matrix<double> const& T, std::complex<double> const s,
                                   std::vector<std::complex<double>>& y)
{
    using namespace quasi_triangular_detail;
    std::size_t const n = T.rowCount();
    double const* const t = kernels::data(T);
    for (std::size_t first = 0; first < n;) {
        std::size_t const size = first + 1 < n && t[(first + 1) * n + first] != 0.0 ? 2 : 1;
        std::size_t const end = first + size - 1;
        if (size == 1) {
            y[first] = divide(y[first], s - t[first * n + first]);
        } else {
            // The transposed block [[s - a, -c], [-b, s - d]].
            solveBlock(s, t[first * n + first], t[end * n + first], t[first * n + end],
                       t[end * n + end], y[first], y[end]);
        }
        for (std::size_t i = first; i <= end; ++i) {
            for (std::size_t j = end + 1; j < n; ++j) {
                y[j] += t[i * n + j] * y[i];
            }
        }
        first = end + 1;
    }
}

// The eigenvalues of T's diagonal blocks, a 2 x 2 block's pair from its
// characteristic polynomial.
inline std::vector<Complex<double>> quasiTriangularEigenvalues(Matrix<double> const& T)
{
    std::size_t const n = T.rowCount();
    double const* const t = kernels::data(T);
    std::vector<Complex<double>> values;
    for (std::size_t p = 0; p < n; ++p) {
        if (p + 1 < n && t[(p + 1) * n + p] != 0.0) {
            double const a = t[p * n + p], b = t[p * n + p + 1];
            double const c = t[(p + 1) * n + p], d = t[(p + 1) * n + p + 1];
            double const half = 0.5 * (a + d);
            double const disc = 0.25 * (a - d) * (a - d) + b * c;
            std::complex<double> const root = std::sqrt(std::complex<double>(disc, 0.0));
            values.emplace_back(half + root.real(), root.imag());
            values.emplace_back(half - root.real(), -root.imag());
            ++p;
        } else {
            values.emplace_back(t[p * n + p], 0.0);
        }
    }
    return values;
}

}  // namespace lqr

// The inner loops of the dense decompositions (Cholesky, balancing, the
// Hessenberg reduction, Schur reordering, the Lyapunov solvers): dot
// products, axpy updates and scalings over contiguous runs of the row-major
// storage, and raw element access for loops whose index ranges were checked
// once before them.
//
//   dot(x, y, n)        sum x[i] y[i]
//   axpy(a, x, y, n)    y <- y + a x
//   scale(a, x, n)      x <- a x
//   norm2(x, n, stride) sqrt(sum x[i stride]^2), scaled as LAPACK's dlassq so
//                       that no square overflows or underflows
//   multiply(A, B), transposeTimes(A, B), timesTranspose(A, B)
//                       A B, A^T B and A B^T, each as axpy updates or dot
//                       products along rows (2 m n k operations)
//
// The loops work on two doubles at a time in vector lanes (GCC's and Clang's
// vector extension): GCC's own vectorizers are off for the library, so that
// the lanes are written out here. Each lane is an ordinary IEEE operation,
// and dot sums in a fixed order of its own (two lanes of two partial sums,
// folded at the end), so the results are the same bits with every compiler,
// optimisation level and -march. These kernels serve the library's own
// decompositions, whose results are not tied to the bits of another order;
// the eigen solver and the Hessenberg reduction of the matrix class keep
// their own loops.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "matrix/matrix_core.hpp"
#include "matrix/norms.hpp"

namespace lqr::kernels {

using Lanes = double __attribute__((vector_size(2 * sizeof(double))));

inline Lanes load(double const* const p)
{
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store(double* const p, Lanes const v)
{
    std::memcpy(p, &v, sizeof v);
}

// The row-major element array of M, for loops that checked their ranges.
inline double* data(Matrix<double> const& M) noexcept
{
    return matrix_detail::ElementAccess::elements(M);
}

inline double dot(double const* const x, double const* const y, std::size_t const n)
{
    Lanes s0 = {0.0, 0.0};
    Lanes s1 = {0.0, 0.0};
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        s0 += load(x + i) * load(y + i);
        s1 += load(x + i + 2) * load(y + i + 2);
    }
    double sum = (s0[0] + s1[0]) + (s0[1] + s1[1]);
    for (; i < n; ++i) {
        sum += x[i] * y[i];
    }
    return sum;
}

inline void axpy(double const a, double const* const x, double* const y, std::size_t const n)
{
    Lanes const av = {a, a};
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        store(y + i, load(y + i) + av * load(x + i));
        store(y + i + 2, load(y + i + 2) + av * load(x + i + 2));
    }
    for (; i < n; ++i) {
        y[i] += a * x[i];
    }
}

inline void scale(double const a, double* const x, std::size_t const n)
{
    Lanes const av = {a, a};
    std::size_t i = 0;
    for (; i + 2 <= n; i += 2) {
        store(x + i, av * load(x + i));
    }
    for (; i < n; ++i) {
        x[i] *= a;
    }
}

inline double norm2(double const* const x, std::size_t const count, std::size_t const stride)
{
    double scale = 0.0;
    double sum = 1.0;
    for (std::size_t k = 0; k < count; ++k) {
        norms_detail::accumulate(x[k * stride], scale, sum);
    }
    return scale * std::sqrt(sum);
}

// to <- from^T, for a to of the transposed dimensions.
inline void transposeInto(Matrix<double> const& from, Matrix<double>& to)
{
    std::size_t const rows = from.rowCount();
    std::size_t const cols = from.columnCount();
    double const* const f = data(from);
    double* const t = data(to);
    for (std::size_t i = 0; i < rows; ++i) {
        for (std::size_t j = 0; j < cols; ++j) {
            t[j * rows + i] = f[i * cols + j];
        }
    }
}

// Whether M is square, for the decompositions' shape checks.
inline bool isSquare(Matrix<double> const& M) noexcept
{
    return M.rowCount() == M.columnCount();
}

// M itself when nothing else shares its storage, else an independent copy:
// the matrix a decomposition that took M by value may overwrite.
inline Matrix<double> owned(Matrix<double> M)
{
    if (M.shareCount() > 1) {
        return M.copy();
    }
    return M;
}

// A B, row i of the product accumulated from the rows of B.
inline Matrix<double> multiply(Matrix<double> const& A, Matrix<double> const& B)
{
    if (A.columnCount() != B.rowCount()) {
        throw MatrixException(message::operationVoid);
    }
    std::size_t const m = A.rowCount();
    std::size_t const k = A.columnCount();
    std::size_t const n = B.columnCount();
    Matrix<double> C(A.rowCount(), B.columnCount());
    double const* const a = data(A);
    double const* const b = data(B);
    double* const c = data(C);
    for (std::size_t i = 0; i < m; ++i) {
        for (std::size_t p = 0; p < k; ++p) {
            axpy(a[i * k + p], b + p * n, c + i * n, n);
        }
    }
    return C;
}

// A^T B: row p of A and of B add a[p][i] b[p] to row i of the product.
inline Matrix<double> transposeTimes(Matrix<double> const& A, Matrix<double> const& B)
{
    if (A.rowCount() != B.rowCount()) {
        throw MatrixException(message::operationVoid);
    }
    std::size_t const k = A.rowCount();
    std::size_t const m = A.columnCount();
    std::size_t const n = B.columnCount();
    Matrix<double> C(A.columnCount(), B.columnCount());
    double const* const a = data(A);
    double const* const b = data(B);
    double* const c = data(C);
    for (std::size_t p = 0; p < k; ++p) {
        for (std::size_t i = 0; i < m; ++i) {
            axpy(a[p * m + i], b + p * n, c + i * n, n);
        }
    }
    return C;
}

// A B^T: entry (i, j) the dot product of rows i of A and j of B.
inline Matrix<double> timesTranspose(Matrix<double> const& A, Matrix<double> const& B)
{
    if (A.columnCount() != B.columnCount()) {
        throw MatrixException(message::operationVoid);
    }
    std::size_t const m = A.rowCount();
    std::size_t const k = A.columnCount();
    std::size_t const n = B.rowCount();
    Matrix<double> C(A.rowCount(), B.rowCount());
    double const* const a = data(A);
    double const* const b = data(B);
    double* const c = data(C);
    for (std::size_t i = 0; i < m; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            c[i * n + j] = dot(a + i * k, b + j * k, k);
        }
    }
    return C;
}

}  // namespace lqr::kernels

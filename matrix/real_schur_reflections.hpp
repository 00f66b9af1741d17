// The small reflections of the Francis double-shift step (matrix/real_schur.hpp)
// and their applications to rows and columns of a row-major matrix:
//
//   Householder h = makeHouseholder(x, size)     I - tau u u^T maps x onto beta e1
//   reflectRows(M, h, size, r0, c0, c1)          rows r0 .. r0+size-1, columns c0 .. c1
//   reflectColumns(M, h, size, c0, r0, r1)       columns c0 .. c0+size-1, rows r0 .. r1
//
// Each entry goes through the same expression whichever columns a call
// covers and wherever the matrix's rows lie in memory.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "matrix/dense_kernels.hpp"
#include "matrix/matrix_core.hpp"
#include "matrix/reflector.hpp"

namespace lqr::real_schur_detail {

// T's entries in a matrix of n rows whose rows lie an odd number of 64-byte
// cache lines apart: its first n columns, the rest zero and never read. A
// row-major matrix of order 256 or 512 has its rows 2 or 4 kB apart, so that
// the entries of a column fall into the same few sets of the caches, which
// then hold a handful of them: the Francis step's column operations, rows 0
// .. k+3 of three columns, then miss at every row (at order 512 the step on
// T took five times as long as at order 384 per operation). Each entry is
// still reached by at() and goes through the same arithmetic.
inline Matrix<double> paddedCopy(Matrix<double> const& T)
{
    std::size_t const n = T.rowCount();
    std::size_t stride = (n + 7) / 8 * 8;
    if (stride / 8 % 2 == 0) {
        stride += 8;
    }
    Matrix<double> P(T.rowCount(), static_cast<std::uint32_t>(stride));
    double const* const t = kernels::data(T);
    double* const p = kernels::data(P);
    for (std::size_t i = 0; i < n; ++i) {
        std::copy(t + i * n, t + i * n + n, p + i * stride);
    }
    return P;
}

// to <- the leading columns of from, whose rows may be longer.
inline void copyLeadingColumns(Matrix<double> const& from, Matrix<double>& to)
{
    std::size_t const rows = to.rowCount();
    std::size_t const columns = to.columnCount();
    double const* const f = kernels::data(from);
    double* const t = kernels::data(to);
    for (std::size_t i = 0; i < rows; ++i) {
        std::copy(f + i * from.columnCount(), f + i * from.columnCount() + columns,
                  t + i * columns);
    }
}

// Element (i, j), reached directly: the iteration's indices lie inside the
// matrix by construction, so the loops do without operator()'s checks.
inline double& at(Matrix<double> const& M, int const i, int const j)
{
    return kernels::data(
        M)[static_cast<std::size_t>(i) * M.columnCount() + static_cast<std::size_t>(j)];
}

// The Householder reflection I - tau u u^T, u = (1, essential), that maps x
// (2 or 3 entries) onto beta e1: the reflector of matrix/reflector.hpp
// (LAPACK's dlarfg, as dlahqr takes it for its bulge), kept with its two
// essential entries for the small applications below; tau = 0 when x is
// already a multiple of e1.
struct Householder {
    double essential[2];
    double tau;
    double beta;
};

inline Householder makeHouseholder(double const* x, int const size)
{
    double beta = x[0];
    Householder h{{x[1], size > 2 ? x[2] : 0.0}, 0.0, 0.0};
    h.tau = reflector::makeReflector(beta, h.essential, static_cast<std::size_t>(size - 1), 1);
    h.beta = beta;
    return h;
}

// Rows r0 .. r0+size-1 of M, columns c0 .. c1, multiplied on the left by the
// reflection. Two columns at a time in vector lanes, each lane the scalar
// loop's expression, then the rest one by one.
inline void reflectRows(Matrix<double> const& M, Householder const& h, int const size, int const r0,
                        int const c0, int const c1)
{
    int j = c0;
    if (size == 3) {
        double* const x0 = &at(M, r0, 0);
        double* const x1 = &at(M, r0 + 1, 0);
        double* const x2 = &at(M, r0 + 2, 0);
        kernels::Lanes const e0 = {h.essential[0], h.essential[0]};
        kernels::Lanes const e1 = {h.essential[1], h.essential[1]};
        kernels::Lanes const tau = {h.tau, h.tau};
        for (; j + 1 <= c1; j += 2) {
            kernels::Lanes const y0 = kernels::load(x0 + j);
            kernels::Lanes const y1 = kernels::load(x1 + j);
            kernels::Lanes const y2 = kernels::load(x2 + j);
            kernels::Lanes s = y0;
            s += e0 * y1;
            s += e1 * y2;
            s *= tau;
            kernels::store(x0 + j, y0 - s);
            kernels::store(x1 + j, y1 - s * e0);
            kernels::store(x2 + j, y2 - s * e1);
        }
    }
    for (; j <= c1; ++j) {
        double s = at(M, r0, j);
        for (int i = 1; i < size; ++i) {
            s += h.essential[i - 1] * at(M, r0 + i, j);
        }
        s *= h.tau;
        at(M, r0, j) -= s;
        for (int i = 1; i < size; ++i) {
            at(M, r0 + i, j) -= s * h.essential[i - 1];
        }
    }
}

// Columns c0 .. c0+size-1 of M, rows r0 .. r1, multiplied on the right by
// the reflection.
inline void reflectColumns(Matrix<double> const& M, Householder const& h, int const size,
                           int const c0, int const r0, int const r1)
{
    for (int i = r0; i <= r1; ++i) {
        double s = at(M, i, c0);
        for (int j = 1; j < size; ++j) {
            s += h.essential[j - 1] * at(M, i, c0 + j);
        }
        s *= h.tau;
        at(M, i, c0) -= s;
        for (int j = 1; j < size; ++j) {
            at(M, i, c0 + j) -= s * h.essential[j - 1];
        }
    }
}

}  // namespace lqr::real_schur_detail

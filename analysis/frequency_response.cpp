#include "analysis/frequency_response.hpp"

#include "matrix/hessenberg_reduction.hpp"

#include <cmath>
#include <cstddef>
#include <vector>

namespace lqr {

namespace {

using Cplx = Complex<double>;

// |Re z| + |Im z|, the size by which LAPACK pivots complex columns (cabs1).
double absoluteSum(Cplx const& z)
{
    return std::fabs(z.re) + std::fabs(z.im);
}

}  // namespace

FrequencyResponse::FrequencyResponse(Matrix<double> const& A, Matrix<double> const& B,
                                     Matrix<double> const& C, Matrix<double> const& D)
{
    unsigned const n = A.rowCount();
    if (A.columnCount() != n || B.rowCount() != n || C.columnCount() != n ||
        D.rowCount() != C.rowCount() || D.columnCount() != B.columnCount()) {
        throw MatrixException(message::operationVoid);
    }
    HessenbergReduction const reduction = reduceToHessenberg(A);
    H_ = reduction.H;
    QtB_ = reduction.Q.transpose() * B;
    CQ_ = C * reduction.Q;
    D_ = D.copy();
}

Matrix<Complex<double>> FrequencyResponse::at(Complex<double> const& s) const
{
    int const n = static_cast<int>(H_.rowCount());
    int const m = static_cast<int>(QtB_.columnCount());
    int const p = static_cast<int>(CQ_.rowCount());
    auto const index = [n](int i, int j) {
        return static_cast<std::size_t>(i) * static_cast<std::size_t>(n) +
               static_cast<std::size_t>(j);
    };
    auto const rhsIndex = [m](int i, int j) {
        return static_cast<std::size_t>(i) * static_cast<std::size_t>(m) +
               static_cast<std::size_t>(j);
    };
    // M = s I - H and the right-hand sides, as dense rows.
    std::vector<Cplx> M(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
    std::vector<Cplx> X(static_cast<std::size_t>(n) * static_cast<std::size_t>(m));
    for (int i = 0; i < n; ++i) {
        for (int j = (i > 0 ? i - 1 : 0); j < n; ++j) {
            M[index(i, j)] = Cplx(-H_(i, j), 0.0);
        }
        M[index(i, i)] = M[index(i, i)] + s;
        for (int j = 0; j < m; ++j) {
            X[rhsIndex(i, j)] = Cplx(QtB_(i, j), 0.0);
        }
    }
    // Elimination of the subdiagonal, the larger of rows k and k + 1 as pivot.
    for (int k = 0; k + 1 < n; ++k) {
        if (absoluteSum(M[index(k + 1, k)]) > absoluteSum(M[index(k, k)])) {
            for (int j = k; j < n; ++j) {
                std::swap(M[index(k, j)], M[index(k + 1, j)]);
            }
            for (int j = 0; j < m; ++j) {
                std::swap(X[rhsIndex(k, j)], X[rhsIndex(k + 1, j)]);
            }
        }
        Cplx const below = M[index(k + 1, k)];
        if (below.re == 0.0 && below.im == 0.0) {
            continue;
        }
        Cplx const factor = smithQuotient(below, M[index(k, k)]);
        M[index(k + 1, k)] = Cplx();
        for (int j = k + 1; j < n; ++j) {
            M[index(k + 1, j)] = M[index(k + 1, j)] - factor * M[index(k, j)];
        }
        for (int j = 0; j < m; ++j) {
            X[rhsIndex(k + 1, j)] = X[rhsIndex(k + 1, j)] - factor * X[rhsIndex(k, j)];
        }
    }
    // Back substitution, a row of X at a time: each entry's sum runs over k
    // in increasing order, as column by column, but along rows in memory.
    for (int i = n - 1; i >= 0; --i) {
        Cplx* const row = X.data() + rhsIndex(i, 0);
        for (int k = i + 1; k < n; ++k) {
            Cplx const factor = M[index(i, k)];
            Cplx const* const below = X.data() + rhsIndex(k, 0);
            for (int j = 0; j < m; ++j) {
                row[j] = row[j] - factor * below[j];
            }
        }
        Cplx const pivot = M[index(i, i)];
        for (int j = 0; j < m; ++j) {
            row[j] = smithQuotient(row[j], pivot);
        }
    }
    Matrix<Cplx> G(static_cast<unsigned>(p), static_cast<unsigned>(m));
    for (int i = 0; i < p; ++i) {
        for (int j = 0; j < m; ++j) {
            Cplx sum(D_(i, j), 0.0);
            for (int k = 0; k < n; ++k) {
                sum = sum + X[rhsIndex(k, j)] * CQ_(i, k);
            }
            G(i, j) = sum;
        }
    }
    return G;
}

}  // namespace lqr

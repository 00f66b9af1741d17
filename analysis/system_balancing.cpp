#include "analysis/system_balancing.hpp"

#include <cmath>
#include <cstddef>

#include "matrix/dense_kernels.hpp"

namespace lqr::analysis_detail {

namespace {

double squaredSum(double const* x, std::size_t const count, std::size_t const stride)
{
    double sum = 0.0;
    for (std::size_t k = 0; k < count; ++k) {
        sum += x[k * stride] * x[k * stride];
    }
    return sum;
}

}  // namespace

void balanceSystem(Matrix<double>& A, Matrix<double>& B, Matrix<double>& C)
{
    std::size_t const n = A.rowCount();
    std::size_t const m = B.columnCount();
    std::size_t const p = C.rowCount();
    double* const a = kernels::data(A);
    double* const b = kernels::data(B);
    double* const c = kernels::data(C);
    double const limit = std::ldexp(1.0, 500);
    bool changed = true;
    for (int sweep = 0; changed && sweep < 200; ++sweep) {
        changed = false;
        for (std::size_t i = 0; i < n; ++i) {
            double column = std::sqrt(squaredSum(a + i, n, n) + squaredSum(c + i, p, n));
            double row = std::sqrt(squaredSum(a + i * n, n, 1) + squaredSum(b + i * m, m, 1));
            if (column == 0.0 || row == 0.0) {
                continue;
            }
            double const before = column + row;
            double f = 1.0;
            while (column < 0.5 * row && f < limit) {
                f *= 2.0;
                column *= 2.0;
                row *= 0.5;
            }
            while (0.5 * column >= row && f > 1.0 / limit) {
                f *= 0.5;
                column *= 0.5;
                row *= 2.0;
            }
            if (column + row >= 0.95 * before) {
                continue;
            }
            changed = true;
            kernels::scale(1.0 / f, a + i * n, n);
            kernels::scale(1.0 / f, b + i * m, m);
            for (std::size_t k = 0; k < n; ++k) {
                a[k * n + i] *= f;
            }
            for (std::size_t k = 0; k < p; ++k) {
                c[k * n + i] *= f;
            }
        }
    }
}

}  // namespace lqr::analysis_detail

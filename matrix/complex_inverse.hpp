// The inverse of a complex square matrix:
//
//   complexInverse(V)   V^-1, or nothing when V is singular or the inverse
//                       is not finite
//
// by LU with partial pivoting (matrix/lu_decomposition.hpp) of the real
// 2n x 2n form [[Re V, -Im V], [Im V, Re V]].
#pragma once

#include <optional>

#include "matrix/lu_decomposition.hpp"
#include "matrix/matrix.hpp"

namespace lqr {

inline std::optional<Matrix<Complex<double>>> complexInverse(Matrix<Complex<double>> const& V)
{
    int const n = static_cast<int>(V.rowCount());
    Matrix<double> real(2 * static_cast<unsigned>(n), 2 * static_cast<unsigned>(n));
    Matrix<double> rhs(2 * static_cast<unsigned>(n), static_cast<unsigned>(n));
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            Complex<double> const e = V(i, j);
            real(i, j) = e.re;
            real(i, j + n) = -e.im;
            real(i + n, j) = e.im;
            real(i + n, j + n) = e.re;
        }
        rhs(i, i) = 1.0;
    }
    LuDecomposition const lu(real);
    if (lu.singular()) {
        return std::nullopt;
    }
    Matrix<double> const X = lu.solve(rhs);
    Matrix<Complex<double>> inverse(static_cast<unsigned>(n), static_cast<unsigned>(n));
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            inverse(i, j) = Complex<double>(X(i, j), X(i + n, j));
        }
    }
    if (!allFinite(inverse)) {
        return std::nullopt;
    }
    return inverse;
}

}  // namespace lqr

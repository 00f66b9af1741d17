// Matrix inversion by Gauss-Jordan elimination, for real and complex square
// matrices.
//
// The operand is reduced to the identity on a working copy while the same row
// operations turn the identity into the inverse. Every test is exact: an
// entry is zero only if it equals zero, a pivot one only if it equals one.
// The only row exchange happens once, before the elimination, when the
// top-left entry is zero; a zero pivot met later reports the matrix as having
// no inverse, even if a row exchange would have found one. Costs n^3.
#pragma once

#include <cstdint>

#include "matrix/arithmetic.hpp"
#include "matrix/matrix_core.hpp"

namespace lqr {

template <typename T>
Matrix<T> Matrix<T>::inverse() const
{
    return onlyMatrixException([&] {
        if (rows != cols) {
            throw MatrixException(message::operationVoid);
        }
        T const zero = T(0);
        T const one = T(1);
        std::uint32_t const n = rows;

        Matrix a = copy();
        Matrix inv(n, n);
        for (std::uint32_t i = 0; i < n; ++i) {
            inv.at(i, i) = one;
        }

        // Leading entry: replace a zero top-left entry by the first row below
        // with a non-zero entry in column 0. For n = 0 the access throws
        // "Index incorrect".
        if (a(0, 0) == zero) {
            for (std::uint32_t k = 1;; ++k) {
                if (k == n) {
                    throw MatrixException(message::noInverse);
                }
                if (a.at(k, 0) != zero) {
                    a.exchangeRows(0, k);
                    inv.exchangeRows(0, k);
                    break;
                }
            }
        }

        for (std::uint32_t i = 0; i < n; ++i) {
            if (a.at(i, i) == zero) {
                throw MatrixException(message::noInverse);
            }
            // Normalise the pivot row; the pivot keeps its value until both
            // loops are done. Entries left of the pivot are already zero.
            if (a.at(i, i) != one) {
                for (std::uint32_t j = 0; j < n; ++j) {
                    inv.at(i, j) = inv.at(i, j) / a.at(i, i);
                }
                for (std::uint32_t j = i + 1; j < n; ++j) {
                    a.at(i, j) = a.at(i, j) / a.at(i, i);
                }
                a.at(i, i) = one;
            }
            // Eliminate column i from every other row, above and below.
            for (std::uint32_t r = 0; r < n; ++r) {
                if (r == i || a.at(r, i) == zero) {
                    continue;
                }
                for (std::uint32_t j = 0; j < n; ++j) {
                    inv.at(r, j) = inv.at(r, j) - a.at(r, i) * inv.at(i, j);
                }
                for (std::uint32_t j = i + 1; j < n; ++j) {
                    a.at(r, j) = a.at(r, j) - a.at(r, i) * a.at(i, j);
                }
                a.at(r, i) = zero;
            }
        }
        return inv;
    });
}

}  // namespace lqr

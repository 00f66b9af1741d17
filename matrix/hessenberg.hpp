// Reduction of a real square matrix A to upper Hessenberg form H = Q^T A Q by
// Householder similarity transformations.
//
// Step k (k = 0 .. n-3) builds the explicit n x n reflector
//   P_k = I - v v^T / d   in rows and columns k+1 .. n-1,
// with v the part of column k below the diagonal, its first entry moved by
// alpha = +-sqrt(sigma) (sigma the column's squared length, alpha taking the
// sign of H(k+1, k)), and d = sigma + alpha H(k+1, k) = v^T v / 2. H becomes
// (P_k H) P_k, and an optional transform target is multiplied on the right by
// P_k, so that a target that starts as the identity ends as Q = P_0 ... P_n-3.
// Afterwards the rounding residue below the subdiagonal (and, for an exactly
// symmetric A, above the superdiagonal) is set to exact zeros.
//
// Every reflector is applied with two full products, so the reduction costs
// on the order of n^4 operations.
#pragma once

#include <cmath>
#include <cstdint>

#include "matrix/arithmetic.hpp"
#include "matrix/matrix_core.hpp"

namespace lqr {

template <typename T>
Matrix<T> Matrix<T>::hessenberg(Matrix* transform) const requires std::is_same_v<T, double>
{
    return onlyMatrixException([&] {
        if (rows != cols) {
            throw MatrixException(message::hessenbergNotSquare);
        }
        std::uint32_t const n = rows;
        Matrix H = copy();

        for (std::uint32_t k = 0; k + 2 < n; ++k) {
            double sigma = 0.0;
            for (std::uint32_t i = k + 1; i < n; ++i) {
                sigma = sigma + H.at(i, k) * H.at(i, k);
            }
            // A column that is already zero below the diagonal needs no
            // reflection (and would define none: d would be zero).
            if (sigma == 0.0) {
                continue;
            }
            double alpha = std::sqrt(sigma);
            if (H.at(k + 1, k) < 0) {
                alpha = -alpha;
            }

            Matrix v(n - k - 1, 1);
            for (std::uint32_t i = 0; i < n - k - 1; ++i) {
                v.at(i, 0) = H.at(k + 1 + i, k);
            }
            v.at(0, 0) = v.at(0, 0) + alpha;
            double const d = sigma + alpha * H.at(k + 1, k);

            Matrix B = v * v.transpose();
            B *= 1.0 / d;
            B *= -1.0;

            Matrix P(n, n);
            for (std::uint32_t i = 0; i < n; ++i) {
                P.at(i, i) = 1.0;
            }
            P.pivotMerge(static_cast<int>(k + 1), static_cast<int>(k + 1), B);

            H = (P * H) * P;
            if (transform != nullptr) {
                *transform = *transform * P;
            }
        }

        bool const symmetric = isSymmetric();
        for (std::uint32_t k = 0; k + 2 < n; ++k) {
            for (std::uint32_t i = k + 2; i < n; ++i) {
                H.at(i, k) = 0.0;
                if (symmetric) {
                    H.at(k, i) = 0.0;
                }
            }
        }
        return H;
    });
}

}  // namespace lqr

// Matrix arithmetic and row operations: in-place sum and scaling, the matrix
// product, transpose, the exact symmetry test, row exchange, block merging and
// column extraction.
//
// In-place operations change the shared storage, so every handle sharing it
// sees the change. The operations that build a result do so in new storage.
// Sums are formed one term at a time in the order written here; with
// contraction of multiply-add disabled every result is the exact IEEE value
// of that order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "matrix/matrix_core.hpp"

namespace lqr {

// The element loops below run over this matrix's own dimensions, so that
// every index is inside it: they reach the elements directly
// (matrix_detail::ElementAccess) instead of through operator()'s check of
// each index, which changes no value.

template <typename T>
Matrix<T>& Matrix<T>::operator+=(Matrix const& m) requires std::is_same_v<T, double>
{
    if (rows != m.rows || cols != m.cols) {
        throw MatrixException(message::operationVoid);
    }
    std::size_t const count = std::size_t{rows} * cols;
    for (std::size_t p = 0; p < count; ++p) {
        elements[p] = m.elements[p] + elements[p];
    }
    return *this;
}

template <typename T>
Matrix<T>& Matrix<T>::operator*=(double const& s) requires std::is_same_v<T, double>
{
    std::size_t const count = std::size_t{rows} * cols;
    for (std::size_t p = 0; p < count; ++p) {
        elements[p] = s * elements[p];
    }
    return *this;
}

// The plain triple loop: each element summed from k = 0 upwards, starting at
// the zero the result is constructed with, sum = a_ik b_kj + sum. The loops
// run row by row of A and of B (i, then k, then j), so that both operands
// and the result are read along their storage; each element still takes its
// terms in the order k = 0, 1, ..., so the value is that of the loop over j
// outside k.
template <typename T>
Matrix<T> Matrix<T>::operator*(Matrix const& m) const
{
    return onlyMatrixException([&] {
        if (cols != m.rows) {
            throw MatrixException(message::operationVoid);
        }
        Matrix result(rows, m.cols);
        std::size_t const inner = cols;
        std::size_t const outer = m.cols;
        for (std::size_t i = 0; i < rows; ++i) {
            T const* const row = elements + i * inner;
            T* const sums = result.elements + i * outer;
            for (std::size_t k = 0; k < inner; ++k) {
                T const a = row[k];
                T const* const b = m.elements + k * outer;
                for (std::size_t j = 0; j < outer; ++j) {
                    sums[j] = a * b[j] + sums[j];
                }
            }
        }
        return result;
    });
}

template <typename T>
Matrix<T> Matrix<T>::transpose() const requires std::is_same_v<T, double>
{
    Matrix result(cols, rows);
    for (std::uint32_t i = 0; i < cols; ++i) {
        for (std::uint32_t j = 0; j < rows; ++j) {
            result.at(i, j) = at(j, i);
        }
    }
    return result;
}

// Exact comparison of mirrored elements: no tolerance, and NaN is unequal.
template <typename T>
bool Matrix<T>::isSymmetric() const requires std::is_same_v<T, double>
{
    if (rows != cols) {
        return false;
    }
    for (std::uint32_t i = 0; i < rows; ++i) {
        for (std::uint32_t j = i + 1; j < cols; ++j) {
            if (!(at(i, j) == at(j, i))) {
                return false;
            }
        }
    }
    return true;
}

template <typename T>
Matrix<T>& Matrix<T>::exchangeRows(unsigned const& p, unsigned const& q)
{
    return onlyMatrixException([&]() -> Matrix& {
        if (p >= rows || q >= rows) {
            throw MatrixException(message::indexIncorrect);
        }
        for (std::uint32_t j = 0; j < cols; ++j) {
            T const held = at(p, j);
            at(p, j) = at(q, j);
            at(q, j) = held;
        }
        return *this;
    });
}

// Adds m into this matrix with m(i, j) landing on (i + r, j + c). Rows and
// columns that fall outside are dropped: negative positions are skipped, and
// the first position past the lower or right border ends the row or column
// loop. Returns a handle sharing this matrix's storage.
template <typename T>
Matrix<T> Matrix<T>::pivotMerge(int const& r, int const& c, Matrix const& m)
{
    for (std::uint32_t i = 0; i < m.rows; ++i) {
        std::int64_t const row = std::int64_t{i} + r;
        if (row < 0) {
            continue;
        }
        if (row >= std::int64_t{rows}) {
            break;
        }
        for (std::uint32_t j = 0; j < m.cols; ++j) {
            std::int64_t const col = std::int64_t{j} + c;
            if (col < 0) {
                continue;
            }
            if (col >= std::int64_t{cols}) {
                break;
            }
            T& target = at(static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(col));
            target = m.at(i, j) + target;
        }
    }
    return *this;
}

template <typename T>
Matrix<Complex<double>> Matrix<T>::columnVector(
    unsigned const& c) const requires std::is_same_v<T, Complex<double>>
{
    return onlyMatrixException([&] {
        if (c >= cols) {
            throw MatrixException(message::columnIndexIncorrect);
        }
        Matrix result(rows, 1);
        for (std::uint32_t i = 0; i < rows; ++i) {
            result.at(i, 0) = at(i, c);
        }
        return result;
    });
}

}  // namespace lqr

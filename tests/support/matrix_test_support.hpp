// Helpers shared by the tests that work on matrices (the matrix library's,
// the design's and the response's): building a matrix from a row-major list
// of values (a 1 x 1 one from its value, a diagonal one from its diagonal),
// reading all of its elements back,
// capturing the text of the MatrixException an operation throws.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "matrix/matrix.hpp"
#include "support/thrown_text.hpp"

namespace lqr::test {

// A rows x cols matrix whose elements, row by row, are values.
template <typename T>
Matrix<T> matrixOf(unsigned rows, unsigned cols, std::vector<T> const& values)
{
    EXPECT_EQ(values.size(), std::size_t{rows} * cols) << "fixture size";
    Matrix<T> m(rows, cols);
    for (unsigned p = 0; p < values.size(); ++p) {
        m(static_cast<int>(p / cols), static_cast<int>(p % cols)) = values[p];
    }
    return m;
}

// The matrix of the rows given, each a list of its values.
inline Matrix<double> fromRows(std::vector<std::vector<double>> const& rows)
{
    std::vector<double> values;
    for (std::vector<double> const& row : rows) {
        values.insert(values.end(), row.begin(), row.end());
    }
    return matrixOf<double>(static_cast<unsigned>(rows.size()),
                            static_cast<unsigned>(rows.empty() ? 0 : rows[0].size()), values);
}

// The 1 x 1 matrix (x), a scalar problem's A, B, Q or R.
inline Matrix<double> scalar(double const x)
{
    return matrixOf<double>(1, 1, {x});
}

// The square matrix with d on its diagonal.
inline Matrix<double> diagonalOf(std::vector<double> const& d)
{
    unsigned const n = static_cast<unsigned>(d.size());
    Matrix<double> D(n, n);
    for (unsigned i = 0; i < n; ++i) {
        D(static_cast<int>(i), static_cast<int>(i)) = d[i];
    }
    return D;
}

// The elements of m, row by row.
template <typename T>
std::vector<T> elementsOf(Matrix<T> const& m)
{
    std::vector<T> values;
    for (unsigned i = 0; i < m.rowCount(); ++i) {
        for (unsigned j = 0; j < m.columnCount(); ++j) {
            values.push_back(m(static_cast<int>(i), static_cast<int>(j)));
        }
    }
    return values;
}

// The what() text of the MatrixException that action throws, or a marker
// when it throws nothing. Any other exception escapes and fails the test.
template <typename Action>
std::string matrixExceptionText(Action&& action)
{
    return thrownText<MatrixException>(std::forward<Action>(action));
}

}  // namespace lqr::test

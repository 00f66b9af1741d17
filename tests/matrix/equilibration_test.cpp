// equilibrate: every row and column that is not zero ends with its largest magnitude in
// [1/2, 4), by powers of two whose product with the input gives the output bit for bit;
// the same matrix in other units of its rows and columns (factors 10^+-6, not powers of
// two) equilibrates to the same magnitudes within the factor the band leaves open; a
// zero row or column and an empty matrix are left alone.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "matrix/equilibration.hpp"
#include "matrix/matrix.hpp"
#include "support/matrix_test_support.hpp"
#include "support/random_matrices.hpp"

namespace {

using lqr::Matrix;
using lqr::test::matrixOf;

// Each row's and column's largest magnitude, zero ones left out.
void expectBalanced(Matrix<double> const& M)
{
    for (int i = 0; i < static_cast<int>(M.rowCount()); ++i) {
        double largest = 0.0;
        for (int j = 0; j < static_cast<int>(M.columnCount()); ++j) {
            largest = std::fmax(largest, std::fabs(M(i, j)));
        }
        EXPECT_TRUE(largest == 0.0 || (largest >= 0.5 && largest < 4.0)) << "row " << i;
    }
    for (int j = 0; j < static_cast<int>(M.columnCount()); ++j) {
        double largest = 0.0;
        for (int i = 0; i < static_cast<int>(M.rowCount()); ++i) {
            largest = std::fmax(largest, std::fabs(M(i, j)));
        }
        EXPECT_TRUE(largest == 0.0 || (largest >= 0.5 && largest < 4.0)) << "column " << j;
    }
}

bool powerOfTwo(double const x)
{
    int exponent = 0;
    return std::frexp(x, &exponent) == 0.5;
}

TEST(Equilibrate, BalancesRowsAndColumnsByExactPowersOfTwo)
{
    // Entries from 1e-300 to 1e300, a zero row and a zero column.
    Matrix<double> const M =
        matrixOf<double>(3, 4, {0, 1e300, -3e-5, 0, 0, 0, 0, 0, 0, 7.0, 1e-300, 0});
    Matrix<double> E = M.copy();
    lqr::Equilibration const e = lqr::equilibrate(E);
    expectBalanced(E);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(powerOfTwo(e.rows[static_cast<std::size_t>(i)]));
        for (int j = 0; j < 4; ++j) {
            EXPECT_TRUE(powerOfTwo(e.columns[static_cast<std::size_t>(j)]));
            EXPECT_EQ(E(i, j), M(i, j) * e.rows[static_cast<std::size_t>(i)] *
                                   e.columns[static_cast<std::size_t>(j)]);
        }
    }
    // The zero row and columns keep their scale of one.
    EXPECT_EQ(e.rows[1], 1.0);
    EXPECT_EQ(e.columns[0], 1.0);
    EXPECT_EQ(e.columns[3], 1.0);

    Matrix<double> empty(0, 3);
    lqr::Equilibration const none = lqr::equilibrate(empty);
    EXPECT_TRUE(none.rows.empty());
    EXPECT_EQ(none.columns, std::vector<double>(3, 1.0));
}

TEST(Equilibrate, GivesTheSameMagnitudesInAnyUnitsOfRowsAndColumns)
{
    Matrix<double> const M = lqr::test::randomMatrix(4, 6, 31);
    Matrix<double> reference = M.copy();
    lqr::equilibrate(reference);
    double const rowUnits[] = {1e6, 1e-3, 1.0, 1e-6};
    double const columnUnits[] = {1e-6, 1e3, 1.0, 1e6, 1e-3, 10.0};
    Matrix<double> other(4, 6);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 6; ++j) {
            other(i, j) = rowUnits[i] * M(i, j) * columnUnits[j];
        }
    }
    lqr::equilibrate(other);
    expectBalanced(other);
    // Both within the same band: a row's and a column's scale each differ by at most
    // the band's factor 8, so an entry by at most 64, where the units made it 10^12.
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 6; ++j) {
            double const ratio = std::fabs(other(i, j) / reference(i, j));
            EXPECT_GE(ratio, 1.0 / 64.0) << i << " " << j;
            EXPECT_LE(ratio, 64.0) << i << " " << j;
        }
    }
}

}  // namespace

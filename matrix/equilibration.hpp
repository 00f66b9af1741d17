// The equilibration of a matrix by its rows and columns,
//
//   Equilibration e = equilibrate(M);   M <- D_r M D_c, in place
//
// with D_r and D_c diagonal, their entries powers of two (so that every scaled entry is
// exact), chosen so that every row and every column that is not zero has its largest
// magnitude in [1/2, 4): the iteration of D. Ruiz, "A scaling algorithm to equilibrate
// both rows and columns norms in matrices" (RAL-TR-2001-034), each sweep dividing every
// row, then every column, by the square root of its largest magnitude, rounded to a power
// of two. The rank of D_r M D_c is M's; a decision on it with a relative tolerance is
// then one on the matrix as the units of its rows and columns make no difference: M and
// D1 M D2 (D1, D2 diagonal) equilibrate to the same matrix, to powers of two where the
// iteration's limit is not unique. Cost: a few sweeps of |M|, about log2 of the range of
// M's magnitudes over ten.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

#include "matrix/matrix_core.hpp"

namespace lqr {

struct Equilibration {
    // The diagonals of D_r and D_c.
    std::vector<double> rows;
    std::vector<double> columns;
};

namespace equilibration_detail {

// The most sweeps: each halves the exponent of a row's or column's range, so that 12
// bring 2^2000 down to 1; the rest is room.
inline constexpr int maxSweeps = 64;

// The power of two by which a row or column of largest magnitude `largest` is scaled in a
// sweep: 2^-(e / 2), e its binary exponent; 1 for a zero one.
inline int sweepExponent(double const largest)
{
    if (!(largest > 0.0) || !std::isfinite(largest)) {
        return 0;
    }
    int exponent = 0;
    std::frexp(largest, &exponent);  // largest in [2^(e-1), 2^e)
    return -((exponent - 1) / 2);
}

}  // namespace equilibration_detail

inline Equilibration equilibrate(Matrix<double>& M)
{
    using namespace equilibration_detail;
    int const rows = static_cast<int>(M.rowCount());
    int const columns = static_cast<int>(M.columnCount());
    Equilibration e{std::vector<double>(static_cast<std::size_t>(rows), 1.0),
                    std::vector<double>(static_cast<std::size_t>(columns), 1.0)};
    // One half-sweep: each row (or column) k, its entries at(M, k, j) for j < across,
    // scaled by its sweep exponent; whether any was.
    auto halfSweep = [&M](std::vector<double>& scales, int const across, auto at) {
        bool changed = false;
        for (int k = 0; k < static_cast<int>(scales.size()); ++k) {
            double largest = 0.0;
            for (int j = 0; j < across; ++j) {
                largest = std::fmax(largest, std::fabs(at(M, k, j)));
            }
            int const s = sweepExponent(largest);
            if (s != 0) {
                changed = true;
                scales[static_cast<std::size_t>(k)] =
                    std::ldexp(scales[static_cast<std::size_t>(k)], s);
                for (int j = 0; j < across; ++j) {
                    at(M, k, j) = std::ldexp(at(M, k, j), s);
                }
            }
        }
        return changed;
    };
    auto rowEntry = [](Matrix<double>& X, int const i, int const j) -> double& { return X(i, j); };
    auto columnEntry = [](Matrix<double>& X, int const j, int const i) -> double& {
        return X(i, j);
    };
    for (int sweep = 0; sweep < maxSweeps; ++sweep) {
        bool const rowsChanged = halfSweep(e.rows, columns, rowEntry);
        bool const columnsChanged = halfSweep(e.columns, rows, columnEntry);
        if (!rowsChanged && !columnsChanged) {
            break;
        }
    }
    return e;
}

}  // namespace lqr

/*
 * Checks that the four matrices of a system fit together, and copies rows, columns and blocks
 * between matrices. stateSpace fills in an omitted D and then relies on checkSystem, which throws
 * at the first misfit. The copying helpers take indices as given, so their callers must keep them
 * within the matrix.
 */
#include "system/state_space.hpp"

#include <cmath>

namespace lqr {

void checkSystem(StateSpace const& G, char const* const what)
{
    std::uint32_t const n = G.A.rowCount();
    std::uint32_t const m = G.B.columnCount();
    std::uint32_t const p = G.C.rowCount();
    // refuse throws, so the order of the tests counts: A must prove square before n can judge B
    // and C. The message adds the shapes of A, B and C because the matrix named need not be the
    // wrong one.
    auto refuse = [&](char const* name, Matrix<double> const& M, std::string const& expected) {
        throw MatrixException(std::string(what) + ": " + name + " is " + shapeText(M) +
                              ", it must be " + expected + " (A " + shapeText(G.A) + ", B " +
                              shapeText(G.B) + ", C " + shapeText(G.C) + ")");
    };
    if (G.A.columnCount() != n) {
        refuse("A", G.A, "square");
    }
    if (G.B.rowCount() != n) {
        refuse("B", G.B, std::to_string(n) + " x m");
    }
    if (G.C.columnCount() != n) {
        refuse("C", G.C, "p x " + std::to_string(n));
    }
    if (G.D.rowCount() != p || G.D.columnCount() != m) {
        refuse("D", G.D, std::to_string(p) + " x " + std::to_string(m));
    }
    // Written as a negation so that NaN fails here as well.
    if (!(G.sampleTime >= 0.0) || !std::isfinite(G.sampleTime)) {
        throw MatrixException(std::string(what) +
                              ": the sample time must be 0 (continuous time) or a positive number");
    }
}

StateSpace stateSpace(Matrix<double> const& A, Matrix<double> const& B, Matrix<double> const& C,
                      Matrix<double> const& D, double const sampleTime)
{
    StateSpace G{A, B, C, D, sampleTime};
    // This comes before the check, which would refuse a 0 x 0 D unless the system has neither
    // inputs nor outputs. With B 4 x 2 and C 3 x 4, D becomes 3 x 2.
    if (D.rowCount() == 0 && D.columnCount() == 0) {
        G.D = Matrix<double>(C.rowCount(), B.columnCount());
    }
    checkSystem(G);
    return G;
}

// An index may repeat or come out of order; an empty list gives a matrix with no rows and M's
// column count.
Matrix<double> rowsOf(Matrix<double> const& M, std::vector<std::uint32_t> const& rows)
{
    Matrix<double> R(static_cast<std::uint32_t>(rows.size()), M.columnCount());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::uint32_t j = 0; j < M.columnCount(); ++j) {
            R(static_cast<int>(r), static_cast<int>(j)) =
                M(static_cast<int>(rows[r]), static_cast<int>(j));
        }
    }
    return R;
}

Matrix<double> columnsOf(Matrix<double> const& M, std::vector<std::uint32_t> const& columns)
{
    Matrix<double> R(M.rowCount(), static_cast<std::uint32_t>(columns.size()));
    for (std::uint32_t i = 0; i < M.rowCount(); ++i) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            R(static_cast<int>(i), static_cast<int>(c)) =
                M(static_cast<int>(i), static_cast<int>(columns[c]));
        }
    }
    return R;
}

std::vector<std::uint32_t> indexRange(std::uint32_t const first, std::uint32_t const count)
{
    std::vector<std::uint32_t> indices(count);
    for (std::uint32_t k = 0; k < count; ++k) {
        indices[k] = first + k;
    }
    return indices;
}

// Overwrites M in place and leaves the entries outside the block alone; an S without rows or
// columns writes nothing.
void placeBlock(Matrix<double>& M, Matrix<double> const& S, std::uint32_t const row,
                std::uint32_t const column)
{
    for (std::uint32_t i = 0; i < S.rowCount(); ++i) {
        for (std::uint32_t j = 0; j < S.columnCount(); ++j) {
            M(static_cast<int>(row + i), static_cast<int>(column + j)) =
                S(static_cast<int>(i), static_cast<int>(j));
        }
    }
}

// The entries are copied into a new matrix. For a 5 x 5 M, blockOf(M, 3, 0, 2, 3) takes rows 3 and
// 4 in columns 0 to 2.
Matrix<double> blockOf(Matrix<double> const& M, std::uint32_t const row, std::uint32_t const column,
                       std::uint32_t const rows, std::uint32_t const columns)
{
    Matrix<double> S(rows, columns);
    for (std::uint32_t i = 0; i < rows; ++i) {
        for (std::uint32_t j = 0; j < columns; ++j) {
            S(static_cast<int>(i), static_cast<int>(j)) =
                M(static_cast<int>(row + i), static_cast<int>(column + j));
        }
    }
    return S;
}

}  // namespace lqr

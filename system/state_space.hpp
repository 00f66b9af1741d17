// StateSpace: a linear time-invariant system as a value,
//
//   continuous time (sampleTime = 0)   dx/dt = A x + B u,      y = C x + D u
//   discrete time   (sampleTime = T)   x[k+1] = A x[k] + B u[k], y[k] = C x[k] + D u[k]
//
// with n states, m inputs and p outputs; any of them may be 0 (a static
// gain has no states, an analysis may keep no outputs). The sense of time is
// a datum of the system, as in the control toolboxes: whatever takes a
// system (a design, an interconnection, a run, an analysis) reads it there
// instead of having a second copy of itself for discrete time.
//
//   StateSpace G = stateSpace(A, B, C, D, T);   checked: the shapes fit, the
//                                               entries and T are finite
//
// The one shape check of the systems, checkSystem, names the matrix that
// does not fit and the shape it must have; every function of system/ that
// builds or takes a system relies on it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "matrix/matrix.hpp"
#include "matrix/shape_text.hpp"

namespace lqr {

struct StateSpace {
    Matrix<double> A{0, 0};
    Matrix<double> B{0, 0};
    Matrix<double> C{0, 0};
    Matrix<double> D{0, 0};
    // 0 for continuous time; the sample time in seconds of a discrete system.
    double sampleTime = 0.0;

    bool isDiscrete() const { return sampleTime > 0.0; }
    std::uint32_t stateCount() const { return A.rowCount(); }
    std::uint32_t inputCount() const { return B.columnCount(); }
    std::uint32_t outputCount() const { return C.rowCount(); }
};

// Throws MatrixException, naming what (a system's name in the message, "the
// plant" say) and the first matrix whose shape does not fit, unless A is
// n x n, B n x m, C p x n and D p x m; and when the sample time is negative
// or not finite. Entries are not looked at.
void checkSystem(StateSpace const& G, char const* what = "the system");

// The system (A, B, C, D, sampleTime), checked; a 0 x 0 D stands for the
// p x m zeros. The matrices are shared, not copied.
StateSpace stateSpace(Matrix<double> const& A, Matrix<double> const& B, Matrix<double> const& C,
                      Matrix<double> const& D, double sampleTime = 0.0);

// The rows of M in the order given, and its columns.
Matrix<double> rowsOf(Matrix<double> const& M, std::vector<std::uint32_t> const& rows);
Matrix<double> columnsOf(Matrix<double> const& M, std::vector<std::uint32_t> const& columns);

// first, first + 1, ..., first + count - 1.
std::vector<std::uint32_t> indexRange(std::uint32_t first, std::uint32_t count);

// Writes the block S into M with its top left entry at (row, column).
void placeBlock(Matrix<double>& M, Matrix<double> const& S, std::uint32_t row,
                std::uint32_t column);

// The rows x columns block of M from (row, column).
Matrix<double> blockOf(Matrix<double> const& M, std::uint32_t row, std::uint32_t column,
                       std::uint32_t rows, std::uint32_t columns);

}  // namespace lqr

// The pieces that the reference gain and integral action share
// (design/tracking.hpp): the shapes of a plant, its feedthrough, and the
// steady-state tests: the matrix [A - shift I, B; C, D] whose row rank says
// whether the inputs can move the outputs at steady state (shift 0 in
// continuous time, 1 in discrete time), decided in any units
// (rankInAnyUnits, design/stabilisability.hpp), the rank of a steady-state
// gain against its terms, and the words of a transmission zero.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "matrix/matrix.hpp"
#include "matrix/shape_text.hpp"

namespace lqr::tracking_detail {

std::string counted(std::uint32_t count, char const* singular, char const* plural);

// M(i, j) for unsigned indices.
double& entry(Matrix<double> const& M, std::uint32_t i, std::uint32_t j);

// D as a p x m matrix: a 0 x 0 D is the zero feedthrough.
Matrix<double> feedthrough(Matrix<double> const& D, std::uint32_t p, std::uint32_t m);

// A n x n, B n x m, C p x n, D p x m or 0 x 0; n, m >= 1. Throws
// MatrixException naming the function and the shapes.
void checkPlantShapes(char const* function, Matrix<double> const& A, Matrix<double> const& B,
                      Matrix<double> const& C, Matrix<double> const& D);

// Copies M into T with its top left element at (row, column).
void place(Matrix<double>& T, Matrix<double> const& M, std::uint32_t row, std::uint32_t column);

// [A - shift I, B] over the row of C and D that row selects (all rows when
// it holds nothing).
Matrix<double> steadyStateMatrix(Matrix<double> const& A, Matrix<double> const& B,
                                 Matrix<double> const& C, Matrix<double> const& D, double shift,
                                 std::optional<std::uint32_t> row);

// Full row rank in any units of the rows and columns.
bool fullRowRank(Matrix<double> const& M);

// Whether G (p x m, p <= m) has full row rank against the size of the terms it
// was summed from, Gt >= |G| entry by entry: G and Gt are scaled by the rows
// and columns that equilibrate Gt, and a pivot of G's pivoted QR counts only
// above rankTolerance of Gt's largest entry. A G that is small only by
// cancellation (10^-16 from terms of 1) is singular, however small its terms.
bool fullRowRankAgainst(Matrix<double> const& steadyStateGain, Matrix<double> const& termSizes);

// |M|, entry by entry.
Matrix<double> magnitudesOf(Matrix<double> const& M);

// The transmission zero at s = 0 (z = 1) in words, with the output that the
// inputs cannot move at steady state when one alone is the cause, and what it
// means for integral action (integral) or for a reference gain.
std::string steadyStateZero(Matrix<double> const& A, Matrix<double> const& B,
                            Matrix<double> const& C, Matrix<double> const& D, bool discrete,
                            bool integral, std::vector<std::string> const& outputNames);

// integralActionObstacle without the test of (A, B): no outputs, more outputs
// than inputs, a transmission zero; what one factorisation decides, with none
// of a QR per unstable mode.
std::optional<std::string> steadyStateObstacle(Matrix<double> const& A, Matrix<double> const& B,
                                               Matrix<double> const& C, Matrix<double> const& D,
                                               bool discrete,
                                               std::vector<std::string> const& outputNames);

}  // namespace lqr::tracking_detail

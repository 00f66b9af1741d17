// A loop with an estimator in the separated states of its estimation error.
//
//   separatedStates(S, n, p)       S with the states [x; xh; xi] changed to
//                                  w = [x; xi; e], e = x - xh
//   separatedClosedLoop(M, n, p)   the closed loop's matrix in w, its block of
//                                  the rows e and the columns [x; xi] zero
//   unseparatedVectors(V, n, p)    state vectors in w (columns) back in [x; xh; xi]
//
// With the plant's n states, their n estimates and p integrators, z = S w:
// x = x, xh = x - e, xi = xi. The observer-based loop is block triangular in
// w: its estimation error moves by itself, e' = (A - L C_m) e, so the rows
// of e are zero in the columns of x and xi. In [x; xh; xi] the same matrix is
// ill-conditioned where the regulator's and the estimator's poles are close
// and the gains large: an eigenvalue solver of it can put a pole a percent
// away (of random LQG loops with large gains, 18 of 200 had a pole off by
// more than 1e-6 of its size, the worst by 2 %), where each block of the
// separated form gives its poles to the last digits. The entries of S^-1 M S
// are sums of M's, each rounded once; the block that is zero in exact
// arithmetic holds the rounding of those sums, which the separation check
// (design/separation.hpp) bounds, and separatedClosedLoop sets it to zero.
// S^-1 is S with its sign pattern: both are exact.
//
// Throws MatrixException when the system does not have 2n + p states.
#pragma once

#include <cstdint>

#include "matrix/matrix.hpp"
#include "system/state_space.hpp"

namespace lqr {

StateSpace separatedStates(StateSpace const& S, std::uint32_t n, std::uint32_t p);

Matrix<double> separatedClosedLoop(Matrix<double> const& M, std::uint32_t n, std::uint32_t p);

Matrix<Complex<double>> unseparatedVectors(Matrix<Complex<double>> const& V, std::uint32_t n,
                                           std::uint32_t p);

}  // namespace lqr

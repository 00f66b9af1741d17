// The interconnections of systems (system/state_space.hpp) that the
// family of designs needs: the series connection, the loop of a plant and
// its controller, the loop broken at one input with the others closed,
// and parts of a system.
//
//   series(G1, G2)                 G2 after G1: u -> G1 -> G2 -> y
//   feedbackConnection(P, K, m)    the controller's first m outputs drive
//                                  the plant's first m inputs, every plant
//                                  output drives the controller's last
//                                  inputs (below)
//   singleInputLoop(L, i)          L_i, the scalar loop broken at input i
//                                  with the other m - 1 loops closed
//   closedLoopMatrix(L)            A_L - B_L (I + D_L)^-1 C_L, the loop
//                                  L closed by u = -y
//
// Every system of a connection has the same sample time; a connection of
// systems of different times throws MatrixException. No interconnection
// rounds what it only moves: a block that is copied, or multiplied by an
// identity or a selection of rows, keeps its bits.
#pragma once

#include <cstdint>
#include <vector>

#include "system/state_space.hpp"

namespace lqr {

// G2 after G1, states [x1; x2]:
//   A = [A1 0; B2 C1 A2], B = [B1; B2 D1], C = [D2 C1, C2], D = D2 D1.
StateSpace series(StateSpace const& G1, StateSpace const& G2);

// The loop of the plant P and the controller K. P's inputs are [u; d]: the
// m inputs u that K drives, then inputs d from outside; its outputs yp are
// all measured by K. K's inputs are [r; yp]: inputs r from outside, then
// P's outputs; its outputs are [u; z], u first. The loop has the states
// [xp; xk], the inputs [r; d] and the outputs [yp; yk] (yk = [u; z]); it
// is well posed when I - Dp_u Dk_yp (Dp_u the columns of P's D for u, Dk_yp
// those of K's D for yp, u's rows) is invertible. Throws MatrixException
// when the shapes do not fit, the sample times differ, or the loop is not
// well posed.
StateSpace feedbackConnection(StateSpace const& P, StateSpace const& K, std::uint32_t m);

// The system with the inputs, or the outputs, given (in that order).
StateSpace withInputs(StateSpace const& G, std::vector<std::uint32_t> const& inputs);
StateSpace withOutputs(StateSpace const& G, std::vector<std::uint32_t> const& outputs);

// -G: C and D negated.
StateSpace negatedOutputs(StateSpace const& G);

// The loop broken at input i, with u_j = -y_j for every j != i:
//   u_o = -M (C_o x + D_oi u_i),  M = (I + D_oo)^-1  (o: the other inputs),
//   A_i = A - B_o M C_o,          b_i = B_i - B_o M D_oi,
//   c_i = C_i - D_io M C_o,       d_i = D_ii - D_io M D_oi.
// L is square (as many outputs as inputs). Throws MatrixException when I +
// D_oo is singular or i is not an input.
StateSpace singleInputLoop(StateSpace const& L, std::uint32_t input);

// Throws MatrixException when I + D_L is singular.
Matrix<double> closedLoopMatrix(StateSpace const& L);

// (A, B, F, 0): the loop of the state feedback u = -F x broken at the plant
// input. A n x n, B n x m, F m x n; sampleTime 0 (continuous) or the sample
// time of a discrete design.
StateSpace stateFeedbackLoop(Matrix<double> const& A, Matrix<double> const& B,
                             Matrix<double> const& F, double sampleTime = 0.0);

}  // namespace lqr

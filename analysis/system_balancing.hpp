// The balancing of a system's states:
//
//   balanceSystem(A, B, C)     the states of (A, B, C) scaled by powers of two
//
// balanceSystem scales the states in place, A <- D^-1 A D, B <- D^-1 B,
// C <- C D with D diagonal of powers of two (exact), so that each state's
// row of [A, B] and its column of [A; C] have 2-norms within a factor of
// about two: dgebal's scaling loop on the system (the system balancing of
// SLICOT's TB01ID), without permutations. The balanced system is the same,
// to the power-of-two steps of the scaling, whatever the units of the
// states; the loop's form (analysis/loop_form.hpp) and the zeros
// (analysis/zeros.hpp) take it.
#pragma once

#include "matrix/matrix.hpp"

namespace lqr::analysis_detail {

void balanceSystem(Matrix<double>& A, Matrix<double>& B, Matrix<double>& C);

}  // namespace lqr::analysis_detail

// A continuous system sampled with a zero-order hold, and the continuous
// equivalents of discrete poles.
//
//   StateSpace Gd = zeroOrderHold(G, T);
//       x[k+1] = e^(A T) x[k] + (integral_0^T e^(A t) dt) B u[k],  y = C x + D u,
//       the input held over each period (matrix/discretisation.hpp: one
//       exponential of the block [A B; 0 0] T)
//   Matrix<Complex<double>> s = continuousEquivalents(z, T);    ln(z) / T
//
// The hold is exact for an input that is constant over each period: a step
// of the reference, or a noise sample held over its period. It holds for an
// unstable A as well, up to the range of double-precision numbers.
#pragma once

#include "matrix/matrix.hpp"
#include "system/state_space.hpp"

namespace lqr {

// G continuous, T positive and finite. Throws MatrixException when G is not
// continuous or T does not fit, and what matrixExponential throws.
StateSpace zeroOrderHold(StateSpace const& G, double T);

// ln |z| + i arg z over T for each pole z (n x 1); z = 0 gives a real part
// of minus infinity.
Matrix<Complex<double>> continuousEquivalents(Matrix<Complex<double>> const& z, double T);

}  // namespace lqr

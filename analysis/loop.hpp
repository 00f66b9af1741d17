// The loop the analysis reads: the loop broken at the plant input, as a
// state-space system (system/state_space.hpp),
//
//   L(s) = C_L (s I - A_L)^-1 B_L + D_L,   m x m,
//
// the transfer from the m plant inputs, injected, back to minus the inputs
// that the controller then sends: the loop is closed by negative unit
// feedback, u = -y_L, and its return difference is I + L. The pipeline
// takes it from the closed loop's own realisation (loopAtInput,
// system/closed_loop.hpp): (A, B, F, 0) for a state feedback u = -F x, the
// plant with the controller's states for a dynamic controller. A discrete
// loop (sampleTime > 0) is read with z in place of s: its frequency response
// lies on the unit circle z = e^{j w T}. Its single-input loops and its
// closed loop are the system floor's (singleInputLoop, closedLoopMatrix,
// system/interconnection.hpp).
//
//   bilinearImage(L)         a continuous realisation whose response on the
//                            imaginary axis is the discrete loop's on the
//                            unit circle (see there)
#pragma once

#include <cstdint>

#include "matrix/matrix.hpp"
#include "system/interconnection.hpp"
#include "system/state_space.hpp"

namespace lqr {

using LoopRealisation = StateSpace;

// Throws MatrixException when the shapes of L do not fit (A n x n, B n x m,
// C m x n, D m x m, m >= 1), an entry is not finite, or the sample time is
// negative or not finite.
void checkLoop(LoopRealisation const& L);

// For a discrete loop, the continuous realisation G with
//   G(w) = L(sign (1 + w) / (1 - w)),
// the Cayley map that takes the imaginary axis w = j nu onto the unit circle,
// z = sign e^{2j atan nu}, and the left half plane into the unit disc. With
// sign = +1 it needs I + A invertible, with sign = -1 (which is the map of
// (-A, B, -C, D)) I - A; the better conditioned of the two is taken, and
// the sign is returned through mapSign. Frequencies convert with
// frequencyOfImage.
LoopRealisation bilinearImage(LoopRealisation const& L, int& mapSign);

// The frequency w in [0, pi / T] of the point z = sign e^{2j atan nu}.
double frequencyOfImage(double nu, int mapSign, double sampleTime);

// The point of the frequency response at w: j w, or e^{j w T}.
Complex<double> responsePoint(LoopRealisation const& L, double w);

}  // namespace lqr

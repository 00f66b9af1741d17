// A control law as a system: the controller that the steps of a design
// make, assembled in this one place from what they return.
//
//   u = N r - Kx s - Ki xi
//
// s the state x, or its estimate xh; N the reference gain of a tracking law
// (none for a regulator), xi the integrators of the output errors under
// integral action (none without). The integrators, in the law's sense of
// time,
//
//   continuous   dxi/dt = r - y          discrete   xi[k+1] = xi[k] + T (r - y[k]),
//
// and the estimator of the plant (A, B) from the measurements y_m = C_m x + v,
//
//   xh' = A xh + B u + L (y_m - C_m xh)
//
// (continuous: xh' the derivative and L the Kalman gain; discrete: the next
// estimate xh[k+1|k] and L the predictor gain), driven by the controller's
// own u, are the controller's states. The combinations of the family are the
// law's parts present or absent: state feedback (Kx), with a reference gain
// (Kx, N), with integral action (Kx, Ki), on an estimate (an estimator), and
// the estimator with either tracking law.
//
// The controller as a system (system/state_space.hpp) has
//   inputs   [r; x; y; y_m]   (r with a reference gain or integrators, p of
//                              them; y_m with an estimator, q of them)
//   states   [xh; xi]         (each where the law has it)
//   outputs  [u; xh; xi]
// so that it closes on the plant signals of system/closed_loop.hpp.
#pragma once

#include <cstdint>
#include <optional>

#include "system/state_space.hpp"

namespace lqr {

// The estimator the law acts through: the model (A, B) it runs, the
// measurement matrix C_m (q x n) and its gain L (n x q).
struct EstimatorModel {
    Matrix<double> A{0, 0};
    Matrix<double> B{0, 0};
    Matrix<double> Cm{0, 0};
    Matrix<double> L{0, 0};
};

struct ControlLaw {
    // m x n.
    Matrix<double> Kx{0, 0};
    // m x p, or 0 x 0 for none.
    Matrix<double> N{0, 0};
    // m x p, or 0 x 0 for none.
    Matrix<double> Ki{0, 0};
    std::optional<EstimatorModel> estimator;
    // The law's sense of time: 0, or the sample time of a discrete law.
    double sampleTime = 0.0;

    bool hasReference() const { return N.rowCount() != 0 || Ki.rowCount() != 0; }
    bool hasIntegrators() const { return Ki.rowCount() != 0; }
};

// The count of each of the controller's inputs and states.
struct ControllerShape {
    std::uint32_t references = 0;
    std::uint32_t measurements = 0;
    std::uint32_t estimates = 0;
    std::uint32_t integrators = 0;
};

// For the plant's n states and p outputs.
ControllerShape controllerShape(ControlLaw const& law, std::uint32_t n, std::uint32_t p);

// The p integrators of an error e in the law's sense of time: (0, I, I, 0),
// or (I, T I, I, 0) for the sample time T.
StateSpace integrators(std::uint32_t p, double sampleTime);

// The controller of the law for a plant of n states and p outputs. Throws
// MatrixException when the law's parts do not fit each other.
StateSpace controllerOf(ControlLaw const& law, std::uint32_t n, std::uint32_t p);

}  // namespace lqr

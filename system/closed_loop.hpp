// The closed loop of a plant and its control law (system/control_law.hpp),
// and the same loop broken at the plant input: the one realisation that the
// run, the margins, the modes and the separation check all take.
//
// The plant as its controller sees it, plantSignals:
//
//   x' = A x + B u + G w,     outputs [x; y; y_m],  y = C x + D u,  y_m = C_m x + v,
//
// inputs [u; w; v] (w the process noise through G, v the measurement noise;
// each where the loop has it). The closed loop, closeLoop, is the feedback
// connection (system/interconnection.hpp) of those signals and the law's
// controller:
//
//   states   [x; xh; xi]            the plant, the estimates, the integrators
//   inputs   [r; w; v]              the reference, the two noises
//   outputs  [x; xh; u; y; xi; r]   the columns of the run, in this order
//
// each part where the law and the loop have it (layout). The loop broken at
// the plant input, loopAtInput, is the transfer from an input injected at
// the plant to minus the controller's u, with r, w and v at zero: the plant
// in series with the controller, L = -K P, closed by u = -y_L. For a state
// feedback it is (A, B, Kx, 0), for integral action the augmented plant
// with [Kx Ki], for the observer-based controller the plant and its
// estimator, driven by the controller's own u.
#pragma once

#include <cstdint>

#include "system/control_law.hpp"
#include "system/state_space.hpp"

namespace lqr {

// Where each part of the closed loop's states, inputs and outputs lies.
struct LoopLayout {
    std::uint32_t states = 0;
    std::uint32_t estimates = 0;
    std::uint32_t inputs = 0;
    std::uint32_t outputs = 0;
    std::uint32_t integrators = 0;
    std::uint32_t references = 0;
    std::uint32_t processNoise = 0;
    std::uint32_t measurementNoise = 0;

    std::uint32_t loopStates() const { return states + estimates + integrators; }
    std::uint32_t loopInputs() const { return references + processNoise + measurementNoise; }
    // The outputs [x; xh; u; y; xi; r].
    std::uint32_t columns() const
    {
        return states + estimates + inputs + outputs + integrators + references;
    }
    std::uint32_t outputColumn() const { return states + estimates + inputs; }
};

struct ClosedLoop {
    StateSpace system;
    LoopLayout layout;
};

// The plant's signals for the controller: G n x w (0 x 0: no process noise
// input), C_m q x n (0 x 0: no measurements).
StateSpace plantSignals(StateSpace const& plant, Matrix<double> const& G, Matrix<double> const& Cm);

// The closed loop of the plant and the law, with the process noise input G
// (0 x 0 for none); the measurement noise enters where the law has an
// estimator. The plant's and the law's sample times must agree. Throws
// MatrixException when the shapes do not fit.
ClosedLoop closeLoop(StateSpace const& plant, ControlLaw const& law,
                     Matrix<double> const& G = Matrix<double>(0, 0));

// The loop broken at the plant input: m inputs, m outputs.
StateSpace loopAtInput(StateSpace const& plant, ControlLaw const& law);

}  // namespace lqr

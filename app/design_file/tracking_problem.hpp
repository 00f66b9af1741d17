// TrackingProblem: what the [tracking] table of a design file asks for
// (app/design_file/tracking_table.hpp): a step of the reference on the outputs, followed
// by a reference gain or by integral action, and the criteria the step
// measures are held against.
#pragma once

#include <cstdint>
#include <optional>

#include "matrix/matrix.hpp"
#include "response/step_info.hpp"

namespace lqr::app {

// The limits a step response is to meet, each optional; a criterion is met
// when its measure exists and is at most the limit.
struct TrackingCriteria {
    std::optional<double> overshootPercent;
    std::optional<double> riseTime;
    std::optional<double> settlingTime;
    std::optional<double> steadyStateErrorPercent;
};

struct TrackingProblem {
    // The outputs' targets, p x 1, applied as a step at t = 0.
    Matrix<double> reference{0, 0};
    // Integral action (Kx, Ki) when true, a reference gain Nbar otherwise.
    bool integral = false;
    // The weight of the integrators, p x p; 0 x 0 without integral action.
    Matrix<double> Qi{0, 0};
    // The settling band's half-width, a fraction of the step.
    double settlingThreshold = defaultSettlingThreshold;
    TrackingCriteria criteria;

    // The states the step run simulates beyond the plant's: the integrators
    // (with integral action) and the references, for p outputs.
    std::uint32_t extraRunStates(std::uint32_t const p) const { return (integral ? p : 0) + p; }
};

}  // namespace lqr::app

// The settings of a closed-loop run (response/closed_loop_run.hpp) that the
// run tests start from: the initial state, the step and the duration, no
// reference and no noise.
#pragma once

#include "matrix/matrix.hpp"
#include "response/closed_loop_run.hpp"

namespace lqr::test {

inline RunSettings runSettings(Matrix<double> const& z0, double const step, double const duration)
{
    RunSettings s;
    s.initialState = z0;
    s.step = step;
    s.duration = duration;
    return s;
}

}  // namespace lqr::test

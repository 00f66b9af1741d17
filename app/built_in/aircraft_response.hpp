// check_response: the built-in aircraft's time response, streamed as the
// report's text (the closing part of the program's report without
// arguments).
//
// From the initial state x it runs the closed loop dx/dt = A x + B u with
// u = -F x for 30 s in steps of 0.01 s (2999 steps): before each step the
// input u = (-F) x (-F formed once), then the RK4 step nextByRK4
// (response/runge_kutta.hpp) with that input held, t the running sum
// t + 0.01 that starts at 0.01 and goes on while the next sum is below 30.
// It writes one CSV line per step as the step is made:
//
//   t, the states in row order, the input u(0) held during the step, the
//   output x(2) - x(1) / 830
//
// It runs whatever loop it is given, stable or not: the run of an unstable
// loop grows, and its lines say so.
//
// under a Shift_JIS header, then the overshoot, the steady-state value and
// the settling time of the output (see ResponseMeasures). Every line ends
// with std::endl. The output is the flight-path angle by its division
// (lqr::aircraft::flightPathAngle), not the product C x of a design file's
// run.
// The caller's x, F and the equation's A and B are only read; the equation's
// input points at the run's own input matrix while the run lasts and is null
// again when it returns, normally or by an exception.
#pragma once

#include <ostream>

#include "matrix/matrix.hpp"
#include "response/eq_of_motion.hpp"

namespace lqr {

// The two header lines, as Shift_JIS (CP932) bytes:
// "time,u,w,Θ,q,δ_e,y(=γ)" and "行き過ぎ量,定常量,整定時間(s)".
inline constexpr char const* responseColumnHeader = "time,u,w,\x83\xa6,q,\x83\xc2_e,y(=\x83\xc1)";
inline constexpr char const* responseMeasuresHeader =
    "\x8d\x73\x82\xab\x89\xdf\x82\xac\x97\xca,\x92\xe8\x8f\xed\x97\xca,"
    "\x90\xae\x92\xe8\x8e\x9e\x8a\xd4(s)";

void check_response(eq_of_motion<double>& f, Matrix<double>& F, Matrix<double> x, std::ostream& os);

// Writes to standard output.
void check_response(eq_of_motion<double>& f, Matrix<double>& F, Matrix<double> x);

}  // namespace lqr

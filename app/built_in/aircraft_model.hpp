// The built-in aircraft: the linear model of its longitudinal motion, the
// weights of the regulator problem, the initial disturbance of the
// closed-loop run and its output, the flight-path angle. The program and its
// tests build them from here, so the constants exist once.
//
// Units are feet, seconds and radians: 32.18 ft/s^2 is the acceleration of
// gravity and 830 ft/s the trim speed u0. The states are, in this order,
// u (forward-speed perturbation), w (vertical-speed perturbation), theta
// (pitch angle) and q (pitch rate); the input is the elevator deflection
// delta_e; the output is the flight-path angle gamma = theta - w/830. Each
// function returns a new zero-filled matrix with its non-zero entries set.
#pragma once

#include "matrix/matrix.hpp"

namespace lqr::aircraft {

// The trim speed u0 in ft/s. It is a single-precision literal, as the
// response run's divisor has always been written; 830 is exact in single
// precision, so it converts to exactly 830.0, and every use divides or
// multiplies in double. Keep it so: doing the division in float would change
// the report's bits.
inline constexpr float trimSpeed = 830.0f;

// The plant matrix A, 4 x 4.
inline Matrix<double> systemMatrix()
{
    Matrix<double> A(4, 4);
    A(0, 0) = -0.00643;
    A(0, 1) = 0.0263;
    A(0, 2) = -32.18;
    A(1, 0) = -0.0941;
    A(1, 1) = -0.624;
    A(1, 3) = double{trimSpeed};
    A(2, 3) = 1.0;
    A(3, 0) = -0.000222;
    A(3, 1) = -0.00153;
    A(3, 3) = -0.668;
    return A;
}

// The input matrix B, 4 x 1: the elevator acts on the pitch rate only.
inline Matrix<double> inputMatrix()
{
    Matrix<double> B(4, 1);
    B(3, 0) = -2.08;
    return B;
}

// The output matrix C, 1 x 4, with C x = theta - w/830; -1.0 / 830.0 is the
// double nearest to -1/830.
inline Matrix<double> outputMatrix()
{
    Matrix<double> C(1, 4);
    C(0, 1) = -1.0 / double{trimSpeed};
    C(0, 2) = 1.0;
    return C;
}

// The input weight R, 1 x 1.
inline Matrix<double> inputWeight()
{
    Matrix<double> R(1, 1);
    R(0, 0) = 0.0001;
    return R;
}

// The output weight Qy, 1 x 1.
inline Matrix<double> outputWeight()
{
    Matrix<double> Qy(1, 1);
    Qy(0, 0) = 1.0;
    return Qy;
}

// The state weight Q = (C^T Qy) C, 4 x 4, associated in this order.
inline Matrix<double> stateWeight(Matrix<double> const& C, Matrix<double> const& Qy)
{
    return (C.transpose() * Qy) * C;
}

// The initial state x0, 4 x 1: a pitch angle of -0.01 rad.
inline Matrix<double> initialState()
{
    Matrix<double> x0(4, 1);
    x0(2, 0) = -0.01;
    return x0;
}

// The output of the run, the flight-path angle gamma = theta - w / u0 of the
// 4 x 1 state x (theta is row 2, w row 1), computed by this division, not
// through the output matrix C, whose entry -1/830 is rounded once more.
inline double flightPathAngle(Matrix<double> const& x)
{
    return x(2, 0) - x(1, 0) / double{trimSpeed};
}

}  // namespace lqr::aircraft

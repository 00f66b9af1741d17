// aircraft_lqr: designs the linear-quadratic regulator of an aircraft's
// longitudinal motion and checks it by simulating the closed loop.
//
// The model (feet, seconds, radians; trim speed 830 ft/s) has the states
// u (forward speed), w (vertical speed), theta (pitch angle) and q (pitch
// rate), the input delta_e (elevator) and the output gamma = theta - w/830
// (flight-path angle). The program reads nothing; it writes the eigen report
// of the Riccati design, P and the gain F, and the 30 s response from a pitch
// disturbance of -0.01 rad to standard output.
#include <iostream>

#include "design/riccati.hpp"
#include "matrix/matrix.hpp"
#include "response/eq_of_motion.hpp"
#include "response/step_response.hpp"

int main()
{
    using lqr::Matrix;

    Matrix<double> A(4, 4);
    A(0, 0) = -0.00643;
    A(0, 1) = 0.0263;
    A(0, 2) = -32.18;
    A(1, 0) = -0.0941;
    A(1, 1) = -0.624;
    A(1, 3) = 830.0;
    A(2, 3) = 1.0;
    A(3, 0) = -0.000222;
    A(3, 1) = -0.00153;
    A(3, 3) = -0.668;

    Matrix<double> B(4, 1);
    B(3, 0) = -2.08;

    Matrix<double> C(1, 4);
    C(0, 1) = -1.0 / 830.0;
    C(0, 2) = 1.0;

    Matrix<double> R(1, 1);
    R(0, 0) = 0.0001;

    Matrix<double> Qy(1, 1);
    Qy(0, 0) = 1.0;

    Matrix<double> const Q = (C.transpose() * Qy) * C;
    Matrix<double> const P = lqr::getP(A, B, Q, R);
    Matrix<double> F = (R.inverse() * B.transpose()) * P;

    std::cout << "P:" << P << std::endl;
    std::cout << "F:" << F << std::endl;

    Matrix<double> x0(4, 1);
    x0(2, 0) = -0.01;

    lqr::eq_of_motion<double> motion(A.copy(), B.copy());
    lqr::check_response(motion, F, x0);
    return 0;
}

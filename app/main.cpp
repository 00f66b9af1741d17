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

#include "app/aircraft_model.hpp"
#include "design/riccati.hpp"
#include "matrix/matrix.hpp"
#include "response/eq_of_motion.hpp"
#include "response/step_response.hpp"

int main()
{
    using lqr::Matrix;

    // The model and the weights, built in the order A, B, C, R, Qy.
    Matrix<double> const A = lqr::aircraft::systemMatrix();
    Matrix<double> const B = lqr::aircraft::inputMatrix();
    Matrix<double> const C = lqr::aircraft::outputMatrix();
    Matrix<double> const R = lqr::aircraft::inputWeight();
    Matrix<double> const Qy = lqr::aircraft::outputWeight();

    Matrix<double> const Q = lqr::aircraft::stateWeight(C, Qy);
    Matrix<double> const P = lqr::getP(A, B, Q, R);
    Matrix<double> F = lqr::feedbackGain(B, R, P);

    std::cout << "P:" << P << std::endl;
    std::cout << "F:" << F << std::endl;

    Matrix<double> const x0 = lqr::aircraft::initialState();

    lqr::eq_of_motion<double> motion(A.copy(), B.copy());
    lqr::check_response(motion, F, x0);
    return 0;
}

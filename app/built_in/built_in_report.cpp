#include "app/built_in/built_in_report.hpp"

#include "app/built_in/aircraft_model.hpp"
#include "app/built_in/aircraft_response.hpp"
#include "app/reports/regulator_text.hpp"
#include "design/riccati.hpp"
#include "matrix/matrix.hpp"
#include "response/eq_of_motion.hpp"

namespace lqr::app {

void writeBuiltInReport(std::ostream& os)
{
    // The model and the weights, built in the order A, B, C, R, Qy.
    Matrix<double> const A = aircraft::systemMatrix();
    Matrix<double> const B = aircraft::inputMatrix();
    Matrix<double> const C = aircraft::outputMatrix();
    Matrix<double> const R = aircraft::inputWeight();
    Matrix<double> const Qy = aircraft::outputWeight();

    Matrix<double> const Q = aircraft::stateWeight(C, Qy);
    EigenvectorDesign const design = designByEigenvectors(A, B, Q, R);
    Matrix<double> F = design.F;
    writeRegulatorText(os, design);

    Matrix<double> const x0 = aircraft::initialState();
    eq_of_motion<double> motion(A.copy(), B.copy());
    check_response(motion, F, x0, os);
}

}  // namespace lqr::app

// The built-in aircraft's regulator problem as the design and response tests
// use it: its plant and weights as a test fixture, the gain of an independent
// high-precision solution with a check of a design's gain against it, and the
// gain the program's design gives, bit for bit.
#pragma once

#include <vector>

#include <gtest/gtest.h>

#include "app/built_in/aircraft_model.hpp"
#include "matrix/matrix.hpp"
#include "support/matrix_differences.hpp"
#include "support/matrix_test_support.hpp"

namespace lqr::test {

// The plant (A, B) and the weights (Q, R) of the built-in aircraft. A
// fixture of a test of one design derives from it and adds the design as
// members initialised from these.
class BuiltInAircraftProblem : public testing::Test {
protected:
    Matrix<double> const A = aircraft::systemMatrix();
    Matrix<double> const B = aircraft::inputMatrix();
    Matrix<double> const R = aircraft::inputWeight();
    Matrix<double> const Q =
        aircraft::stateWeight(aircraft::outputMatrix(), aircraft::outputWeight());
};

// The gain F = R^-1 B^T P of an independent high-precision solution of the
// built-in problem.
inline std::vector<double> const& referenceGain()
{
    static std::vector<double> const gain = {-0.0038323725622502, 0.0950398232018093,
                                             -99.9736149174608, -4.19354725185902};
    return gain;
}

// Success when F has the reference gain's four elements, each within
// relativeTolerance times the magnitude of the reference's.
inline testing::AssertionResult agreesWithReferenceGain(Matrix<double> const& F,
                                                        double const relativeTolerance)
{
    return valuesNear(elementsOf(F), referenceGain(), relativeTolerance, 0.0);
}

// The gain of the built-in design, exactly as the Riccati design gives it.
inline Matrix<double> builtInGain()
{
    return matrixOf<double>(1, 4,
                            {-0x1.f6510fac8d325p-9, 0x1.8548738db1fddp-4, -0x1.8fe4f4dabfcedp+6,
                             -0x1.0c6312eb91684p+2});
}

}  // namespace lqr::test

// nextByRK4: one classical fourth-order Runge-Kutta step against the exact
// step polynomial of a scalar linear system, its operands left as they were,
// a result with storage of its own, and a derivative of the wrong shape.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "app/built_in/aircraft_model.hpp"
#include "matrix/matrix.hpp"
#include "response/eq_of_motion.hpp"
#include "response/runge_kutta.hpp"
#include "support/matrix_test_support.hpp"

namespace {

using lqr::Matrix;
using lqr::test::elementsOf;
using lqr::test::matrixOf;

TEST(NextByRK4, ScalarStepIsTheFourthOrderPolynomial)
{
    // For dx/dt = a x + c from x = 1, one step of size h gives
    // 1 + (a + c) h (1 + ha/2 + (ha)^2/6 + (ha)^3/24); for c = 0 that is
    // 1 + ha + (ha)^2/2 + (ha)^3/6 + (ha)^4/24.
    struct Case {
        double a;
        double c;  // b u; 0 with a null input
        double h;
        bool withInput;
    };
    Case const cases[] = {
        {1.0, 0.0, 1.0, false},   {-0.5, 0.0, 0.01, false}, {2.0, 0.0, 0.1, false},
        {-3.0, 0.0, 0.25, false}, {-0.5, 1.5, 0.2, true},   {0.0, -2.0, 0.5, true},
        {-40.0, 4.0, 0.01, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "a = " << c.a << ", c = " << c.c << ", h = " << c.h);
        lqr::eq_of_motion<double> f(matrixOf<double>(1, 1, {c.a}), matrixOf<double>(1, 1, {1.0}));
        Matrix<double> u = matrixOf<double>(1, 1, {c.c});
        if (c.withInput) {
            f.setInput(&u);
        }
        double const ha = c.h * c.a;
        double const expected =
            1.0 + (c.a + c.c) * c.h * (1.0 + ha / 2.0 + ha * ha / 6.0 + ha * ha * ha / 24.0);

        Matrix<double> const next = lqr::nextByRK4(f, 0.0, matrixOf<double>(1, 1, {1.0}), c.h);

        EXPECT_NEAR(next(0, 0), expected, 1e-14 * std::abs(expected));
    }
}

TEST(NextByRK4, LeavesStateMatricesAndInputAsTheyWere)
{
    lqr::eq_of_motion<double> f(lqr::aircraft::systemMatrix(), lqr::aircraft::inputMatrix());
    Matrix<double> u = matrixOf<double>(1, 1, {-1.0});
    f.setInput(&u);
    Matrix<double> const x = matrixOf<double>(4, 1, {1, 2, 3, 4});

    Matrix<double> const next = lqr::nextByRK4(f, 0.0, x, 0.01);

    EXPECT_NE(elementsOf(next), elementsOf(x));
    EXPECT_EQ(elementsOf(x), (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(elementsOf(f.A), elementsOf(lqr::aircraft::systemMatrix()));
    EXPECT_EQ(elementsOf(f.B), elementsOf(lqr::aircraft::inputMatrix()));
    EXPECT_EQ(elementsOf(u), (std::vector<double>{-1.0}));
    EXPECT_EQ(f.input, &u);
}

TEST(NextByRK4, ResultHasStorageOfItsOwn)
{
    lqr::eq_of_motion<double> const still(Matrix<double>(2, 2), Matrix<double>(2, 1));
    Matrix<double> const x = matrixOf<double>(2, 1, {3, -4});

    Matrix<double> next = lqr::nextByRK4(still, 0.0, x, 0.5);
    ASSERT_EQ(elementsOf(next), elementsOf(x));
    next(0, 0) = 99.0;

    EXPECT_EQ(elementsOf(x), (std::vector<double>{3, -4}));
}

TEST(NextByRK4, DerivativesThatShareStorageAreNotWritten)
{
    // Callables that hand out a matrix they keep, or the state itself: the
    // step works in place only on what nobody else holds, so both keep their
    // values, and the result is the step of dx/dt = c (constant) or
    // dx/dt = x.
    Matrix<double> const kept = matrixOf<double>(2, 1, {1.0, -2.0});
    auto constant = [&](double, Matrix<double> const&) { return kept; };
    auto itself = [](double, Matrix<double> const& x) { return x; };
    Matrix<double> const x = matrixOf<double>(2, 1, {3.0, 4.0});

    Matrix<double> const byConstant = lqr::nextByRK4(constant, 0.0, x, 0.5);
    EXPECT_EQ(elementsOf(kept), (std::vector<double>{1.0, -2.0}));
    EXPECT_EQ(elementsOf(byConstant), (std::vector<double>{3.5, 3.0}));

    Matrix<double> const byItself = lqr::nextByRK4(itself, 0.0, x, 1.0);
    EXPECT_EQ(elementsOf(x), (std::vector<double>{3.0, 4.0}));
    double const growth = 1.0 + 1.0 + 1.0 / 2 + 1.0 / 6 + 1.0 / 24;
    EXPECT_NEAR(byItself(0, 0), 3.0 * growth, 1e-15 * 3.0 * growth);
    EXPECT_NEAR(byItself(1, 0), 4.0 * growth, 1e-15 * 4.0 * growth);
}

TEST(NextByRK4, DerivativeOfAnotherShapeRaisesOperationVoid)
{
    auto twoRows = [](double, Matrix<double> const&) { return Matrix<double>(2, 1); };
    EXPECT_EQ(lqr::test::matrixExceptionText(
                  [&] { lqr::nextByRK4(twoRows, 0.0, Matrix<double>(1, 1), 0.1); }),
              "Operatiorn void!!");
}

}  // namespace

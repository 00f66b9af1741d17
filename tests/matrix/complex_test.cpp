// Complex<double>: exact equality, textbook arithmetic in its written order of
// operations, and the absence of any error on a zero divisor.
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "matrix/complex.hpp"

namespace {

using C = lqr::Complex<double>;

double const nan = std::numeric_limits<double>::quiet_NaN();

TEST(ComplexEquality, IsExactPartwiseComparison)
{
    struct Case {
        C a;
        C b;
        bool equal;
    };
    Case const cases[] = {
        {C(), C(0, 0), true},          {C(-0.0, 0), C(0, 0), true},
        {C(0, -0.0), C(0, 0), true},   {C(1, 2), C(1, 2), true},
        {C(1, 2), C(2, 1), false},     {C(1, 2), C(1, std::nextafter(2.0, 3.0)), false},
        {C(nan, 0), C(nan, 0), false}, {C(0, nan), C(0, nan), false},
        {C(nan, 0), C(0, 0), false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.a << " vs " << c.b);
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.a != c.b, !c.equal);
    }
}

TEST(ComplexEquality, DefaultIsZero)
{
    C const z;
    EXPECT_EQ(z.re, 0.0);
    EXPECT_EQ(z.im, 0.0);
    EXPECT_FALSE(std::signbit(z.re) || std::signbit(z.im));
}

// Every result is compared part by part, exactly.
TEST(ComplexArithmetic, GivesExactResults)
{
    struct Case {
        std::string name;
        C result;
        C expected;
    };
    Case const cases[] = {
        {"i * i", C(0, 1) * C(0, 1), C(-1, 0)},
        {"(1+2i)(3+4i)", C(1, 2) * C(3, 4), C(-5, 10)},
        {"(1+2i) * 3", C(1, 2) * 3.0, C(3, 6)},
        {"1 / i", C(1, 0) / C(0, 1), C(0, -1)},
        {"(4+2i) / (1+1i)", C(4, 2) / C(1, 1), C(3, -1)},
        {"2 / 2", C(2, 0) / C(2, 0), C(1, 0)},
        // The reciprocal of b is formed first and then multiplied by a; a
        // single division by |b|^2 would give 0.6 - 1.2i here.
        {"3 / (1+2i)", C(3, 0) / C(1, 2), C(0.6000000000000001, -1.2000000000000002)},
        {"-(1-2i)", -C(1, -2), C(-1, 2)},
        {"(3+4i) - (1+1i)", C(3, 4) - C(1, 1), C(2, 3)},
        {"(1+2i) + (0.5-3i)", C(1, 2) + C(0.5, -3), C(1.5, -1)},
        {"conjugate(3+4i)", C(3, 4).conjugate(), C(3, -4)},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result.re, c.expected.re);
        EXPECT_EQ(c.result.im, c.expected.im);
    }
}

TEST(ComplexArithmetic, MagnitudeOfThreeFourIsFive)
{
    EXPECT_EQ(C(3, 4).squaredMagnitude(), 25.0);
    EXPECT_EQ(C(3, 4).magnitude(), 5.0);
    EXPECT_EQ(C(0, -2).magnitude(), 2.0);
}

TEST(ComplexArithmetic, CompoundSumChangesOnlyTheLeftOperand)
{
    C a(1, 2);
    C const b(0.25, -4);
    C& result = (a += b);
    EXPECT_EQ(&result, &a);
    EXPECT_EQ(a.re, 1.25);
    EXPECT_EQ(a.im, -2.0);
    EXPECT_EQ(b.re, 0.25);
    EXPECT_EQ(b.im, -4.0);
}

TEST(ComplexArithmetic, DivisionByZeroGivesNonFinitePartsWithoutThrowing)
{
    C q;
    EXPECT_NO_THROW(q = C(1, 0) / C(0, 0));
    EXPECT_FALSE(std::isfinite(q.re));
    EXPECT_FALSE(std::isfinite(q.im));
}

}  // namespace

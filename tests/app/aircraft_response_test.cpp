// check_response: the time response of the built-in design against the
// golden report; unstable loops, whose growing runs it writes as it always
// has, against a model of the run written here; the layout of a run whose
// output never reverses; and the equation's input pointer after the run,
// whether it ends normally or not.
#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/built_in/aircraft_model.hpp"
#include "app/built_in/aircraft_response.hpp"
#include "matrix/matrix.hpp"
#include "response/eq_of_motion.hpp"
#include "support/aircraft_problem.hpp"
#include "support/golden_text.hpp"
#include "support/matrix_test_support.hpp"

namespace {

using lqr::Matrix;
using lqr::test::builtInGain;
using lqr::test::elementsOf;
using lqr::test::matrixOf;

// The two header lines as Shift_JIS (CP932) bytes, spelt out byte by byte:
// "time,u,w,Θ,q,δ_e,y(=γ)" and "行き過ぎ量,定常量,整定時間(s)".
std::string const columnHeaderBytes = {'t',    'i',    'm', 'e', ',',    'u',    ',',    'w', ',',
                                       '\x83', '\xa6', ',', 'q', ',',    '\x83', '\xc2', '_', 'e',
                                       ',',    'y',    '(', '=', '\x83', '\xc1', ')'};
std::string const measuresHeaderBytes = {
    '\x8d', '\x73', '\x82', '\xab', '\x89', '\xdf', '\x82', '\xac', '\x97', '\xca',
    ',',    '\x92', '\xe8', '\x8f', '\xed', '\x97', '\xca', ',',    '\x90', '\xae',
    '\x92', '\xe8', '\x8e', '\x9e', '\x8a', '\xd4', '(',    's',    ')'};

TEST(CheckResponse, BuiltInDesignWritesTheGoldenTimeResponseAndOnlyReadsItsOperands)
{
    std::string const golden = lqr::test::fileBytes(AIRCRAFT_LQR_GOLDEN_REPORT);
    std::size_t const tailStart = golden.find(columnHeaderBytes + "\n");
    ASSERT_NE(tailStart, std::string::npos) << "no column header in the golden report";

    lqr::eq_of_motion<double> motion(lqr::aircraft::systemMatrix(), lqr::aircraft::inputMatrix());
    Matrix<double> F = builtInGain();
    Matrix<double> const x0 = lqr::aircraft::initialState();
    std::ostringstream out;
    lqr::check_response(motion, F, x0, out);

    EXPECT_TRUE(lqr::test::sameText(golden.substr(tailStart), out.str()));
    EXPECT_EQ(elementsOf(x0), elementsOf(lqr::aircraft::initialState()));
    EXPECT_EQ(elementsOf(F), elementsOf(builtInGain()));
    EXPECT_EQ(elementsOf(motion.A), elementsOf(lqr::aircraft::systemMatrix()));
    EXPECT_EQ(elementsOf(motion.B), elementsOf(lqr::aircraft::inputMatrix()));
}

// The run check_response writes, from its definition: 2999 steps of 0.01 s,
// t the running sum from 0.01 while the next sum is below 30; before each
// step u = (-F) x, then the classical RK4 step of dx/dt = A x + B u with u
// held,
//   k = f(y) h,  k1 at x, k2 at k1 / 2 + x, k3 at k2 / 2 + x, k4 at k3 + x,
//   x + (((k1 + 2 k2) + 2 k3) + k4) (1/6),
// each entry of a product summed from zero in index order and f = B u + A x;
// a line of t, x, u and x(2) - x(1) / 830 in printf's %g (six significant
// digits, as a stream in its default state writes them); then the first
// extreme of the output (the last sample before its slope first changes
// direction, a step without change counting as falling, an output of exactly
// zero restarting the search), 0 as the steady state, and the time of the
// first later sample strictly inside 5 % of that extreme.
std::string runModel(std::vector<std::vector<double>> const& A, std::vector<double> const& B,
                     std::vector<double> const& F, std::vector<double> x)
{
    std::size_t const n = x.size();
    double const h = 0.01;
    auto product = [n](std::vector<std::vector<double>> const& M, std::vector<double> const& y) {
        std::vector<double> r(n);
        for (std::size_t i = 0; i < n; ++i) {
            double sum = 0.0;
            for (std::size_t k = 0; k < n; ++k) {
                sum = M[i][k] * y[k] + sum;
            }
            r[i] = sum;
        }
        return r;
    };
    std::string out = columnHeaderBytes;
    out += '\n';
    auto add = [&out](char const* separator, double const v) {
        char text[64];
        std::snprintf(text, sizeof text, "%g", v);
        out += separator;
        out += text;
    };
    double overshoot = 0.0, previous = 0.0, direction = 0.0, settling = 0.0;
    bool reversed = false;
    double t = h;
    while (true) {
        double u = 0.0;
        for (std::size_t k = 0; k < n; ++k) {
            u = -F[k] * x[k] + u;
        }
        auto stage = [&](std::vector<double> const& y) {
            std::vector<double> k = product(A, y);
            for (std::size_t i = 0; i < n; ++i) {
                k[i] = ((B[i] * u + 0.0) + k[i]) * h;
            }
            return k;
        };
        auto offset = [&](std::vector<double> const& k, double const c) {
            std::vector<double> y(n);
            for (std::size_t i = 0; i < n; ++i) {
                y[i] = k[i] * c + x[i];
            }
            return y;
        };
        std::vector<double> const k1 = stage(x);
        std::vector<double> const k2 = stage(offset(k1, 0.5));
        std::vector<double> const k3 = stage(offset(k2, 0.5));
        std::vector<double> const k4 = stage(offset(k3, 1.0));
        for (std::size_t i = 0; i < n; ++i) {
            x[i] = (((k1[i] + k2[i] * 2.0) + k3[i] * 2.0) + k4[i]) * (1.0 / 6.0) + x[i];
        }
        double const y = x[2] - x[1] / 830.0;
        add("", t);
        for (double const xi : x) {
            add(",", xi);
        }
        add(",", u);
        add(",", y);
        out += '\n';

        if (!reversed) {
            if (previous == 0.0) {
                previous = y;
            } else {
                double const slope = y - previous > 0 ? 1.0 : -1.0;
                if (direction != 0.0 && slope != direction) {
                    overshoot = std::fabs(previous);
                    reversed = overshoot != 0.0;
                }
                direction = slope;
                previous = y;
            }
        } else if (settling == 0.0 && std::fabs(y) < 0.05 * overshoot) {
            settling = t;
        }
        double const next = t + h;
        t = next;
        if (!(next < 30.0)) {
            break;
        }
    }
    out += measuresHeaderBytes;
    out += '\n';
    add("", overshoot);
    add(",", 0.0);
    add(",", settling);
    out += '\n';
    return out;
}

// Loops that grow: the built-in aircraft with its gain of the wrong sign
// (a closed-loop pole at +12.2: the vertical speed reaches -8.5e152 by
// 30 s), a small unstable plant (its first state grows as e^(0.3 t), to
// -229), and one whose run passes the range of doubles (a pole at +30:
// infinite states from about 23.7 s, then not a number). Each run is written
// whole, as it always was; nothing is refused. The last line shows how far
// each has grown.
TEST(CheckResponse, WritesTheGrowingRunOfAnUnstableLoop)
{
    struct Case {
        char const* name;
        std::vector<std::vector<double>> A;
        std::vector<double> B;
        std::vector<double> F;
        std::vector<double> x0;
        char const* lastValue;
    };
    Matrix<double> const aircraftA = lqr::aircraft::systemMatrix();
    std::vector<std::vector<double>> aircraft(4, std::vector<double>(4));
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            aircraft[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = aircraftA(i, j);
        }
    }
    std::vector<double> wrongSign = elementsOf(builtInGain());
    for (double& f : wrongSign) {
        f = -f;
    }
    Case const cases[] = {
        {"aircraft, gain of the wrong sign", aircraft, elementsOf(lqr::aircraft::inputMatrix()),
         wrongSign, elementsOf(lqr::aircraft::initialState()), ",-8.51187e+152,"},
        {"small unstable plant",
         {{0.3, 1.0, 0.0}, {0.0, -1.0, 0.5}, {0.0, 0.0, 0.2}},
         {0.0, 0.0, 1.0},
         {0.0, 0.0, 0.1},
         {0.01, 0.0, -0.02},
         "29.99,-229.099,"},
        {"past the range of doubles",
         {{1.0, 0.0, 0.0}, {0.0, 30.0, 0.0}, {0.0, 1.0, -1.0}},
         {0.0, 1.0, 0.0},
         {0.0, 0.0, 0.0},
         {0.0, 1.0, 0.0},
         "29.99,-nan,"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t const n = c.x0.size();
        Matrix<double> A(static_cast<unsigned>(n), static_cast<unsigned>(n));
        Matrix<double> B(static_cast<unsigned>(n), 1);
        Matrix<double> F(1, static_cast<unsigned>(n));
        Matrix<double> x0(static_cast<unsigned>(n), 1);
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = 0; j < n; ++j) {
                A(static_cast<int>(i), static_cast<int>(j)) = c.A[i][j];
            }
            B(static_cast<int>(i), 0) = c.B[i];
            F(0, static_cast<int>(i)) = c.F[i];
            x0(static_cast<int>(i), 0) = c.x0[i];
        }
        lqr::eq_of_motion<double> motion(A, B);
        std::ostringstream out;
        lqr::check_response(motion, F, x0, out);

        std::string const expected = runModel(c.A, c.B, c.F, c.x0);
        EXPECT_TRUE(lqr::test::sameText(expected, out.str()));
        std::vector<std::string> const lines = lqr::test::linesOf(out.str());
        ASSERT_EQ(lines.size(), 1u + 2999u + 2u + 1u);
        EXPECT_NE(lines[2999].find(c.lastValue), std::string::npos) << lines[2999];
    }
}

TEST(CheckResponse, OutputThatNeverReversesGivesZeroMeasuresUnderTheShiftJisHeaders)
{
    // No dynamics and no gain: the output stays at theta = 1, and equal
    // outputs count as falling, so the slope never changes.
    lqr::eq_of_motion<double> motion(Matrix<double>(3, 3), Matrix<double>(3, 1));
    Matrix<double> F(1, 3);
    std::ostringstream out;
    lqr::check_response(motion, F, matrixOf<double>(3, 1, {0.0, 0.0, 1.0}), out);

    std::vector<std::string> const lines = lqr::test::linesOf(out.str());
    ASSERT_EQ(lines.size(), 1u + 2999u + 2u + 1u);  // the last piece follows the final line feed
    EXPECT_EQ(lines[0], columnHeaderBytes);
    EXPECT_EQ(lines[1], "0.01,0,0,1,0,1");
    EXPECT_EQ(lines[2999], "29.99,0,0,1,0,1");
    EXPECT_EQ(lines[3000], measuresHeaderBytes);
    EXPECT_EQ(lines[3001], "0,0,0");
    EXPECT_EQ(lines[3002], "");
}

TEST(CheckResponse, LeavesTheEquationWithoutInputWhenItReturnsOrThrows)
{
    struct Case {
        char const* name;
        unsigned gainColumns;
        char const* thrown;
    };
    Case const cases[] = {
        {"complete run", 3, "(nothing thrown)"},
        {"gain of the wrong width", 2, "Operatiorn void!!"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        lqr::eq_of_motion<double> motion(Matrix<double>(3, 3), Matrix<double>(3, 1));
        Matrix<double> earlierInput(1, 1);
        motion.setInput(&earlierInput);
        Matrix<double> F(1, c.gainColumns);
        std::ostringstream out;

        EXPECT_EQ(lqr::test::matrixExceptionText(
                      [&] { lqr::check_response(motion, F, Matrix<double>(3, 1), out); }),
                  c.thrown);
        EXPECT_EQ(motion.input, nullptr);
    }
}

}  // namespace

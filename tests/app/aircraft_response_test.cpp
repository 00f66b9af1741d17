// check_response: the time response of the built-in design against the
// golden report, the layout of a run whose output never reverses, and the
// equation's input pointer after the run, whether it ends normally or not.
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

// runClosedLoop: the built-in aircraft's run bit for bit against
// check_response, how far its output C x lies from check_response's
// theta - w / 830, the sample count of the running time sum, the outputs and
// measures of a plant with several inputs and outputs, and the arguments it
// refuses.
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/built_in/aircraft_model.hpp"
#include "app/built_in/aircraft_response.hpp"
#include "matrix/matrix.hpp"
#include "response/closed_loop_run.hpp"
#include "response/eq_of_motion.hpp"
#include "support/aircraft_problem.hpp"
#include "support/golden_text.hpp"
#include "support/matrix_test_support.hpp"
#include "support/thrown_text.hpp"

namespace {

using lqr::ClosedLoopResponse;
using lqr::Matrix;
using lqr::test::builtInGain;
using lqr::test::elementsOf;
using lqr::test::matrixOf;

std::vector<double> numbersOf(std::string const& line)
{
    std::vector<double> row;
    std::istringstream fields(line);
    for (std::string field; std::getline(fields, field, ',');) {
        row.push_back(std::strtod(field.c_str(), nullptr));
    }
    return row;
}

struct CheckResponseRun {
    std::vector<std::vector<double>> samples;
    std::vector<double> measures;
};

// check_response's lines as numbers. Written to a stream in hexfloat format,
// every number is exact, so the values are check_response's bits.
CheckResponseRun checkResponseNumbers(Matrix<double>& F)
{
    lqr::eq_of_motion<double> motion(lqr::aircraft::systemMatrix(), lqr::aircraft::inputMatrix());
    std::ostringstream out;
    out << std::hexfloat;
    lqr::check_response(motion, F, lqr::aircraft::initialState(), out);
    std::vector<std::string> const lines = lqr::test::linesOf(out.str());
    CheckResponseRun run;
    // The column header first; the measures header and line and the empty
    // piece after the last line feed at the end.
    for (std::size_t i = 1; i + 3 < lines.size(); ++i) {
        run.samples.push_back(numbersOf(lines[i]));
    }
    run.measures = numbersOf(lines[lines.size() - 2]);
    return run;
}

TEST(ClosedLoopRun, BuiltInAircraftHasTheStatesAndInputOfCheckResponseBitForBit)
{
    Matrix<double> F = builtInGain();
    CheckResponseRun const builtIn = checkResponseNumbers(F);
    std::vector<std::vector<double>> const& reference = builtIn.samples;
    ASSERT_EQ(reference.size(), 2999u);
    ASSERT_EQ(builtIn.measures.size(), 3u);

    Matrix<double> const A = lqr::aircraft::systemMatrix();
    Matrix<double> const B = lqr::aircraft::inputMatrix();
    Matrix<double> const C = lqr::aircraft::outputMatrix();
    Matrix<double> const x0 = lqr::aircraft::initialState();
    ClosedLoopResponse const run = lqr::runClosedLoop(A, B, C, F, x0, 0.01, 30.0);

    ASSERT_EQ(run.sampleCount(), reference.size());
    ASSERT_EQ(run.columnCount(), 7u);
    double largestOutputDifference = 0.0;
    for (std::size_t s = 0; s < reference.size(); ++s) {
        ASSERT_EQ(reference[s].size(), 7u) << "line " << s + 2;
        // Time, the four states and the elevator input.
        for (std::size_t c = 0; c < 6; ++c) {
            ASSERT_EQ(run.value(s, c), reference[s][c]) << "sample " << s << ", column " << c;
        }
        // The output: C x with C(0, 1) = -1/830 rounded, against
        // theta - w / 830. Each is within a unit roundoff or two of the exact
        // theta - w/830 of the state, so they differ by a few units of the
        // larger term at most.
        double const w = run.value(s, 2);
        double const theta = run.value(s, 3);
        double const difference = std::fabs(run.value(s, 6) - reference[s][6]);
        double const scale = std::fabs(theta) + std::fabs(w) / 830.0;
        EXPECT_LE(difference, 4.0 * std::numeric_limits<double>::epsilon() * scale)
            << "sample " << s;
        largestOutputDifference = std::max(largestOutputDifference, difference);
    }
    // They do differ somewhere; this records by how much.
    EXPECT_GT(largestOutputDifference, 0.0);
    std::ostringstream figure;
    figure << largestOutputDifference;
    RecordProperty("largest_output_difference", figure.str());

    // The measures of C x: the overshoot is the output at the same sample,
    // so it differs as the outputs do; the settling time is the same.
    ASSERT_EQ(run.measures.size(), 1u);
    EXPECT_NEAR(run.measures[0].overshoot(), builtIn.measures[0],
                4.0 * std::numeric_limits<double>::epsilon() * builtIn.measures[0]);
    EXPECT_EQ(run.measures[0].settlingTime(), builtIn.measures[2]);

    // The operands are only read.
    EXPECT_EQ(elementsOf(A), elementsOf(lqr::aircraft::systemMatrix()));
    EXPECT_EQ(elementsOf(B), elementsOf(lqr::aircraft::inputMatrix()));
    EXPECT_EQ(elementsOf(C), elementsOf(lqr::aircraft::outputMatrix()));
    EXPECT_EQ(elementsOf(F), elementsOf(builtInGain()));
    EXPECT_EQ(elementsOf(x0), elementsOf(lqr::aircraft::initialState()));
}

TEST(ClosedLoopRun, SampleCountFollowsTheRunningSumOfTheTime)
{
    struct Case {
        double step;
        double duration;
        std::size_t limit;
        std::size_t count;
    };
    Case const cases[] = {
        {0.01, 30.0, 1'000'000, 2999},  // the built-in run
        {0.25, 1.0, 100, 3},            // 0.25, 0.5, 0.75; the sum 1.0 ends it
        {0.1, 0.3, 100, 2},             // 0.1 + 0.1 + 0.1 is 0.30000000000000004
        {0.6, 1.0, 100, 1},             // one sample, at 0.6
        {2.0, 1.0, 100, 1},             // the first sample is always there
        {0.001, 1000.0, 10, 11},        // stops counting one past the limit
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << c.step << ", duration " << c.duration);
        EXPECT_EQ(lqr::closedLoopSampleCount(c.step, c.duration, c.limit), c.count);
    }
}

TEST(ClosedLoopRun, WritesEveryInputAndOutputAndMeasuresEachOutput)
{
    // Two decoupled first-order states, x' = -x + u, each with its input and
    // the gain 1, so u = -x held over the step. The outputs are x1 and 2 x2,
    // products without rounding, so that they can be checked against the
    // states exactly.
    Matrix<double> const A = matrixOf<double>(2, 2, {-1, 0, 0, -1});
    Matrix<double> const B = matrixOf<double>(2, 2, {1, 0, 0, 1});
    Matrix<double> const C = matrixOf<double>(2, 2, {1, 0, 0, 2});
    Matrix<double> const F = matrixOf<double>(2, 2, {1, 0, 0, 1});
    Matrix<double> const x0 = matrixOf<double>(2, 1, {1, -0.5});
    ClosedLoopResponse const run = lqr::runClosedLoop(A, B, C, F, x0, 0.5, 3.0);

    ASSERT_EQ(run.columnCount(), 7u);
    ASSERT_EQ(run.sampleCount(), 5u);  // 0.5 .. 2.5
    ASSERT_EQ(run.measures.size(), 2u);
    std::vector<lqr::ResponseMeasures> byHand(2);
    double previous[2] = {1, -0.5};
    for (std::size_t s = 0; s < run.sampleCount(); ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(run.value(s, 0), 0.5 * static_cast<double>(s + 1));
        for (int k = 0; k < 2; ++k) {
            // The input held over the step is -F times the previous state.
            EXPECT_EQ(run.value(s, 3 + k), -previous[k]);
            // RK4 of x' = -x + u over h = 0.5 with u = -x0 held: x0 times
            // 1 - h + h^2/2 - h^3/6 + h^4/24 = 233/384 for the state, plus u
            // times h (1 - h/2 + h^2/6 - h^3/24) = 151/384 for the input:
            // 41/192 of the previous state, up to rounding.
            EXPECT_NEAR(run.value(s, 1 + k), previous[k] * (41.0 / 192.0), 1e-16);
            previous[k] = run.value(s, 1 + k);
        }
        EXPECT_EQ(run.value(s, 5), run.value(s, 1));
        EXPECT_EQ(run.value(s, 6), 2.0 * run.value(s, 2));
        for (int k = 0; k < 2; ++k) {
            byHand[static_cast<std::size_t>(k)].update(run.value(s, 5 + k), run.value(s, 0));
        }
    }
    for (std::size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(run.measures[k].overshoot(), byHand[k].overshoot()) << "output " << k;
        EXPECT_EQ(run.measures[k].settlingTime(), byHand[k].settlingTime()) << "output " << k;
    }
}

TEST(ClosedLoopRun, PlantWithoutOutputsHasNoOutputColumnsAndNoMeasures)
{
    ClosedLoopResponse const run = lqr::runClosedLoop(
        matrixOf<double>(1, 1, {-1}), matrixOf<double>(1, 1, {1}), Matrix<double>(0, 1),
        matrixOf<double>(1, 1, {1}), matrixOf<double>(1, 1, {1}), 0.1, 1.0);
    EXPECT_EQ(run.columnCount(), 3u);
    // Ten tenths sum to 0.9999999999999999, still below the duration.
    EXPECT_EQ(run.sampleCount(), 10u);
    EXPECT_TRUE(run.measures.empty());
}

TEST(ClosedLoopRun, RefusesShapesThatDoNotFitAndStepsThatAreNotPositive)
{
    Matrix<double> const A = matrixOf<double>(2, 2, {-1, 0, 0, -1});
    Matrix<double> const B = matrixOf<double>(2, 1, {0, 1});
    Matrix<double> const C = matrixOf<double>(1, 2, {1, 0});
    Matrix<double> const F = matrixOf<double>(1, 2, {1, 1});
    Matrix<double> const x0 = matrixOf<double>(2, 1, {1, 0});
    double const inf = std::numeric_limits<double>::infinity();
    double const nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        char const* name;
        Matrix<double> A, B, C, F, x0;
        double step, duration;
        std::string message;
    };
    std::string const shapes = "runClosedLoop: the shapes do not fit: ";
    std::string const times =
        "runClosedLoop: the step must be positive and finite, the duration finite";
    Case const cases[] = {
        {"A not square", Matrix<double>(2, 3), B, C, F, x0, 0.1, 1,
         shapes + "A 2 x 3, B 2 x 1, C 1 x 2, F 1 x 2, x0 2 x 1"},
        {"B of other rows", A, Matrix<double>(3, 1), C, F, x0, 0.1, 1,
         shapes + "A 2 x 2, B 3 x 1, C 1 x 2, F 1 x 2, x0 2 x 1"},
        {"no input", A, Matrix<double>(2, 0), C, Matrix<double>(0, 2), x0, 0.1, 1,
         shapes + "A 2 x 2, B 2 x 0, C 1 x 2, F 0 x 2, x0 2 x 1"},
        {"C of other columns", A, B, Matrix<double>(1, 3), F, x0, 0.1, 1,
         shapes + "A 2 x 2, B 2 x 1, C 1 x 3, F 1 x 2, x0 2 x 1"},
        {"F of other rows", A, B, C, Matrix<double>(2, 2), x0, 0.1, 1,
         shapes + "A 2 x 2, B 2 x 1, C 1 x 2, F 2 x 2, x0 2 x 1"},
        {"x0 of other rows", A, B, C, F, Matrix<double>(3, 1), 0.1, 1,
         shapes + "A 2 x 2, B 2 x 1, C 1 x 2, F 1 x 2, x0 3 x 1"},
        {"x0 a row", A, B, C, F, Matrix<double>(1, 2), 0.1, 1,
         shapes + "A 2 x 2, B 2 x 1, C 1 x 2, F 1 x 2, x0 1 x 2"},
        {"zero step", A, B, C, F, x0, 0.0, 1, times},
        {"negative step", A, B, C, F, x0, -0.1, 1, times},
        {"NaN step", A, B, C, F, x0, nan, 1, times},
        {"infinite step", A, B, C, F, x0, inf, 1, times},
        {"infinite duration", A, B, C, F, x0, 0.1, inf, times},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lqr::test::thrownText<lqr::MatrixException>(
                      [&] { lqr::runClosedLoop(c.A, c.B, c.C, c.F, c.x0, c.step, c.duration); }),
                  c.message);
    }
}

}  // namespace

// The analysis on several threads: every index of a parallelFor runs once,
// nested ones included, an exception comes back to the caller, and the
// margins, the return difference and the sampled loops have the same bits on
// one thread as on many.
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/margins.hpp"
#include "analysis/parallel.hpp"
#include "app/design_analysis.hpp"
#include "app/plant_file.hpp"
#include "design/regulator.hpp"
#include "matrix/matrix.hpp"
#include "support/random_matrices.hpp"

namespace {

using lqr::Matrix;

// Restores the default number of threads when a test ends.
class Threads : public ::testing::Test {
protected:
    void TearDown() override { lqr::setAnalysisThreads(0); }
};

TEST_F(Threads, EveryIndexRunsOnceNestedOrNot)
{
    for (unsigned const threads : {1u, 3u, 8u}) {
        lqr::setAnalysisThreads(threads);
        EXPECT_EQ(lqr::analysisThreads(), threads);
        std::vector<std::atomic<int>> runs(40 * 25);
        lqr::parallelFor(40, [&](std::size_t const i) {
            lqr::parallelFor(25, [&](std::size_t const j) { runs[i * 25 + j].fetch_add(1); });
        });
        for (std::atomic<int> const& r : runs) {
            EXPECT_EQ(r.load(), 1) << threads << " threads";
        }
    }
}

TEST_F(Threads, TheLowestIndexsExceptionReachesTheCaller)
{
    lqr::setAnalysisThreads(4);
    std::atomic<int> ran{0};
    try {
        lqr::parallelFor(100, [&](std::size_t const i) {
            ran.fetch_add(1);
            if (i % 10 == 7) {
                throw std::runtime_error("index " + std::to_string(i));
            }
        });
        ADD_FAILURE() << "no exception";
    } catch (std::runtime_error const& e) {
        EXPECT_EQ(std::string(e.what()), "index 7");
    }
    EXPECT_EQ(ran.load(), 100) << "every body ends before the exception is passed on";
}

// Bit patterns, so that NaN equals NaN.
std::uint64_t bitsOf(double const x)
{
    return std::bit_cast<std::uint64_t>(x);
}

void expectSameBits(lqr::plant::DesignAnalysis const& a, lqr::plant::DesignAnalysis const& b)
{
    ASSERT_TRUE(a.margins && b.margins);
    ASSERT_EQ(a.margins->inputs.size(), b.margins->inputs.size());
    for (std::size_t i = 0; i < a.margins->inputs.size(); ++i) {
        lqr::InputMargins const& x = a.margins->inputs[i];
        lqr::InputMargins const& y = b.margins->inputs[i];
        for (auto const& [p, q] : {std::pair{x.gainMarginLowerDb, y.gainMarginLowerDb},
                                   std::pair{x.gainMarginUpperDb, y.gainMarginUpperDb},
                                   std::pair{x.lowerGainFrequency, y.lowerGainFrequency},
                                   std::pair{x.upperGainFrequency, y.upperGainFrequency},
                                   std::pair{x.phaseMarginDeg, y.phaseMarginDeg},
                                   std::pair{x.crossoverFrequency, y.crossoverFrequency},
                                   std::pair{x.delayMargin, y.delayMargin}}) {
            EXPECT_EQ(bitsOf(p), bitsOf(q)) << "input " << i;
        }
        EXPECT_EQ(x.gainCrossovers, y.gainCrossovers);
        EXPECT_EQ(x.phaseCrossovers, y.phaseCrossovers);
        for (std::size_t k = 0; k < a.loopResponses[i].value.size(); ++k) {
            EXPECT_EQ(bitsOf(a.loopResponses[i].value[k].re),
                      bitsOf(b.loopResponses[i].value[k].re));
            EXPECT_EQ(bitsOf(a.loopResponses[i].value[k].im),
                      bitsOf(b.loopResponses[i].value[k].im));
        }
        EXPECT_EQ(a.loopResponses[i].frequency, b.loopResponses[i].frequency);
    }
    EXPECT_EQ(bitsOf(a.margins->minReturnDifference), bitsOf(b.margins->minReturnDifference));
    EXPECT_EQ(bitsOf(a.margins->minReturnDifferenceFrequency),
              bitsOf(b.margins->minReturnDifferenceFrequency));
    ASSERT_EQ(a.closedLoop.size(), b.closedLoop.size());
    for (std::size_t k = 0; k < a.closedLoop.size(); ++k) {
        EXPECT_EQ(bitsOf(a.closedLoop[k].pole.re), bitsOf(b.closedLoop[k].pole.re));
        EXPECT_EQ(bitsOf(a.closedLoop[k].pole.im), bitsOf(b.closedLoop[k].pole.im));
    }
}

// The analysis of a design (margins, return difference, modes, the loops'
// samples) on 1, 2 and 8 threads: a random plant of 40 states and 10
// inputs, and the quadrotor's four inputs.
TEST_F(Threads, TheAnalysisHasTheSameBitsOnOneThreadAsOnMany)
{
    Matrix<double> const A =
        lqr::scaled(lqr::test::randomMatrix(40, 40, 811), 1.0 / std::sqrt(40.0));
    Matrix<double> const B = lqr::test::randomMatrix(40, 10, 812);
    Matrix<double> const F =
        lqr::designRegulator(A, B, lqr::identityMatrix(40), lqr::identityMatrix(10)).F;
    lqr::plant::PlantProblem const quadrotor =
        lqr::plant::readPlantFile(std::string(AIRCRAFT_LQR_EXAMPLES) + "/quadrotor_hover.toml");
    Matrix<double> const Fq =
        lqr::designRegulator(quadrotor.A, quadrotor.B, quadrotor.Q, quadrotor.R).F;
    for (auto const& [a, b, f] : {std::tuple{A, B, F}, std::tuple{quadrotor.A, quadrotor.B, Fq}}) {
        lqr::setAnalysisThreads(1);
        lqr::plant::DesignAnalysis const serial = lqr::plant::analyseDesign(a, b, f);
        for (unsigned const threads : {2u, 8u}) {
            lqr::setAnalysisThreads(threads);
            expectSameBits(lqr::plant::analyseDesign(a, b, f), serial);
        }
    }
}

}  // namespace

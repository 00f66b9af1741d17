// The loop's shared form against the loop itself: S = (I + L)^-1, each
// scalar loop L_i (the loop broken at i with the others closed), the poles
// of L_i and the bound of T_i's rounding error, on random loops with and
// without a feedthrough, continuous and discrete, by a plain dense solve.
#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/analysis_error.hpp"
#include "analysis/loop.hpp"
#include "analysis/loop_form.hpp"
#include "analysis/loop_response.hpp"
#include "analysis/margins.hpp"
#include "matrix/matrix.hpp"
#include "support/dense_response.hpp"
#include "support/random_matrices.hpp"

namespace {

using lqr::LoopRealisation;
using lqr::Matrix;
using lqr::test::Cx;

// A random loop whose closed loop is stable: A shifted left (inside the unit
// circle for a discrete loop) and B C small.
LoopRealisation stableLoop(unsigned n, unsigned m, std::uint32_t seed, double T, bool feedthrough)
{
    Matrix<double> A = T > 0.0 ? lqr::scaled(lqr::test::randomMatrix(n, n, seed), 0.3)
                               : lqr::test::randomMatrix(n, n, seed, -3.0);
    Matrix<double> D(m, m);
    if (feedthrough) {
        D = lqr::scaled(lqr::test::randomMatrix(m, m, seed + 3), 0.2);
    }
    return {A, lqr::scaled(lqr::test::randomMatrix(n, m, seed + 1), 0.3),
            lqr::scaled(lqr::test::randomMatrix(m, n, seed + 2), 0.3), D, T};
}

Cx pointOf(LoopRealisation const& L, double const w)
{
    return L.isDiscrete() ? std::polar(1.0, w * L.sampleTime) : Cx(0.0, w);
}

TEST(LoopForm, HoldsTheClosedLoopAndEveryScalarLoop)
{
    int checked = 0;
    for (std::uint32_t seed = 70; seed < 90; ++seed) {
        for (double const T : {0.0, 0.1}) {
            LoopRealisation const L =
                stableLoop(3 + seed % 4, 1 + seed % 3, seed, T, seed % 2 == 0);
            SCOPED_TRACE("seed " + std::to_string(seed) + ", T = " + std::to_string(T));
            lqr::LoopForm const form(L);
            ++checked;
            for (double const w : {0.0, 0.37, 2.9, 11.0}) {
                std::vector<std::vector<Cx>> G = lqr::test::response(L, pointOf(L, w));
                Matrix<lqr::Complex<double>> const S = form.closedLoop(w);
                // (I + L) S = I.
                std::size_t const m = G.size();
                for (std::size_t i = 0; i < m; ++i) {
                    for (std::size_t j = 0; j < m; ++j) {
                        Cx e = i == j ? -1.0 : 0.0;
                        for (std::size_t k = 0; k < m; ++k) {
                            lqr::Complex<double> const s =
                                S(static_cast<int>(k), static_cast<int>(j));
                            e += ((i == k ? 1.0 : 0.0) + G[i][k]) * Cx(s.re, s.im);
                        }
                        EXPECT_LT(std::abs(e), 1e-12) << "w = " << w;
                    }
                }
                for (std::uint32_t i = 0; i < L.inputCount(); ++i) {
                    Cx const expected =
                        lqr::test::response(lqr::singleInputLoop(L, i), pointOf(L, w))[0][0];
                    Cx const got = form.loop(i, w);
                    EXPECT_LT(std::abs(got - expected), 1e-12 * (1.0 + std::abs(expected)));
                    lqr::Complex<double> const sampled =
                        lqr::loopResponse(form, lqr::singleInputLoop(L, i), i, {w}).front();
                    EXPECT_EQ(Cx(sampled.re, sampled.im), got);
                    lqr::LoopForm::Bounded const t = form.complementWithError(i, w);
                    EXPECT_LT(t.error, 1e-10);
                    EXPECT_GT(t.error, 0.0);
                }
            }
        }
    }
    EXPECT_EQ(checked, 40);
}

// The poles of L_i are the eigenvalues of its own matrix (singleInputLoop),
// by the built-in report's eigen solver.
TEST(LoopForm, GivesThePoleFrequenciesOfEachScalarLoop)
{
    for (std::uint32_t seed = 90; seed < 100; ++seed) {
        for (double const T : {0.0, 0.1}) {
            LoopRealisation const L = stableLoop(4, 2, seed, T, seed % 2 == 0);

            for (std::uint32_t i = 0; i < 2; ++i) {
                Matrix<double> const A = lqr::singleInputLoop(L, i).A;
                Matrix<lqr::Complex<double>> const E = A.eigen(1e-12);
                std::vector<double> expected;
                for (int k = 0; k < 4; ++k) {
                    lqr::Complex<double> const z = E(k, 4);
                    expected.push_back(T > 0.0 ? std::abs(std::log(Cx(z.re, z.im))) / T
                                               : std::hypot(z.re, z.im));
                }
                std::vector<double> got = lqr::loopPoleFrequencies(lqr::singleInputLoop(L, i));
                std::sort(expected.begin(), expected.end());
                std::sort(got.begin(), got.end());
                ASSERT_EQ(got.size(), expected.size());
                for (std::size_t k = 0; k < got.size(); ++k) {
                    EXPECT_NEAR(got[k], expected[k], 1e-9 * (1.0 + expected[k])) << "seed " << seed;
                }
            }
        }
    }
}

// Near a pole of L_i on the axis (a double integrator's, L ~ 1 / s^2) the
// samples keep their digits: where |L_i| passes 1e4 they come from L_i's own
// realisation, the form's 1 - T_i having lost them to cancellation; below,
// the form's value is within 1e4 eps of it.
TEST(LoopForm, SamplesALargeLoopGainToItsDigits)
{
    Matrix<double> A(3, 3), B(3, 1), F(1, 3);
    A(0, 1) = 1.0;
    A(1, 2) = 1.0;
    A(2, 2) = -5.0;
    B(2, 0) = 5.0;
    F(0, 0) = 2.0;
    F(0, 1) = 3.0;
    F(0, 2) = 0.5;
    LoopRealisation const L = lqr::stateFeedbackLoop(A, B, F);
    lqr::LoopForm const form(L);
    std::vector<double> const w{1e-6, 1e-4, 1e-2, 1.0, 100.0};
    std::vector<lqr::Complex<double>> const got = lqr::loopResponse(form, L, 0, w);
    for (std::size_t k = 0; k < w.size(); ++k) {
        Cx const expected = lqr::test::response(L, Cx(0.0, w[k]))[0][0];
        EXPECT_LT(std::abs(Cx(got[k].re, got[k].im) - expected), 1e-11 * std::abs(expected))
            << "w = " << w[k];
    }
}

// An unstable closed loop has no margins; the return difference is still
// defined, and the form refuses the loop only where stability is asked for.
TEST(LoopForm, RefusesAnUnstableClosedLoopForTheMargins)
{
    LoopRealisation const L{lqr::identityMatrix(1), lqr::identityMatrix(1),
                            lqr::scaled(lqr::identityMatrix(1), 0.5), Matrix<double>(1, 1), 0.0};
    EXPECT_THROW(lqr::LoopForm{L}, lqr::AnalysisError);
    // 1 + 0.5 / (j w - 1): its magnitude is least at w = 0, 0.5.
    lqr::ReturnDifferenceMinimum const m = lqr::minimumReturnDifference(L);
    EXPECT_NEAR(m.value, 0.5, 1e-12);
    EXPECT_EQ(m.frequency, 0.0);
}

}  // namespace

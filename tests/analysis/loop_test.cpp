// The loop's realisations against their transfer-function meaning: the
// loop broken at one input with the others closed, L_ii - L_io (I + L_oo)^-1
// L_oi, from the full loop's response; the Cayley image of a discrete loop on
// the imaginary axis, the loop's response on the unit circle, with either
// sign of the map; the frequency response against a dense solve.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/frequency_response.hpp"
#include "analysis/loop.hpp"
#include "matrix/complex_inverse.hpp"
#include "matrix/eigen_decomposition.hpp"
#include "matrix/matrix.hpp"
#include "support/matrix_test_support.hpp"
#include "support/random_matrices.hpp"
#include "system/closed_loop.hpp"

namespace {

using lqr::Complex;
using lqr::LoopRealisation;
using lqr::Matrix;
using Cplx = Complex<double>;

Matrix<Cplx> responseOf(LoopRealisation const& L, Cplx const& s)
{
    return lqr::FrequencyResponse(L.A, L.B, L.C, L.D).at(s);
}

double distance(Cplx const& a, Cplx const& b)
{
    return std::hypot(a.re - b.re, a.im - b.im);
}

LoopRealisation randomLoop(unsigned n, unsigned m, std::uint32_t seed, double sampleTime)
{
    return {lqr::test::randomMatrix(n, n, seed, sampleTime > 0.0 ? 0.0 : -1.5),
            lqr::test::randomMatrix(n, m, seed + 1), lqr::test::randomMatrix(m, n, seed + 2),
            lqr::scaled(lqr::test::randomMatrix(m, m, seed + 3), 0.3), sampleTime};
}

TEST(FrequencyResponse, MatchesADenseSolve)
{
    LoopRealisation const L = randomLoop(6, 2, 11, 0.0);
    for (Cplx const s : {Cplx(0.0, 0.3), Cplx(0.0, 7.0), Cplx(-0.2, 1.0), Cplx(2.0, 0.0)}) {
        // C (sI - A)^-1 B + D with the inverse of the complex matrix sI - A.
        Matrix<Cplx> M(6, 6);
        for (int i = 0; i < 6; ++i) {
            for (int j = 0; j < 6; ++j) {
                M(i, j) = Cplx(-L.A(i, j), 0.0) + (i == j ? s : Cplx());
            }
        }
        Matrix<Cplx> const inverse = *lqr::complexInverse(M);
        Matrix<Cplx> const G = responseOf(L, s);
        for (int i = 0; i < 2; ++i) {
            for (int j = 0; j < 2; ++j) {
                Cplx expected(L.D(i, j), 0.0);
                for (int k = 0; k < 6; ++k) {
                    for (int l = 0; l < 6; ++l) {
                        expected += inverse(k, l) * (L.C(i, k) * L.B(l, j));
                    }
                }
                EXPECT_LT(distance(G(i, j), expected), 1e-12 * (1.0 + expected.magnitude()));
            }
        }
    }
}

TEST(SingleInputLoop, IsTheLoopWithTheOthersClosed)
{
    LoopRealisation const L = randomLoop(5, 3, 21, 0.0);
    for (std::uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE("input " + std::to_string(i));
        LoopRealisation const Li = lqr::singleInputLoop(L, i);
        for (Cplx const s : {Cplx(0.0, 0.5), Cplx(0.0, 4.0)}) {
            Matrix<Cplx> const G = responseOf(L, s);
            // The others o: L_ii - L_io (I + L_oo)^-1 L_oi, with the 2 x 2
            // inverse written out.
            std::vector<int> o;
            for (int j = 0; j < 3; ++j) {
                if (j != static_cast<int>(i)) {
                    o.push_back(j);
                }
            }
            int const ii = static_cast<int>(i);
            Cplx const a = G(o[0], o[0]) + Cplx(1.0, 0.0), b = G(o[0], o[1]);
            Cplx const c = G(o[1], o[0]), d = G(o[1], o[1]) + Cplx(1.0, 0.0);
            Cplx const det = a * d - b * c;
            Cplx const x0 = (d * G(o[0], ii) - b * G(o[1], ii)) / det;
            Cplx const x1 = (a * G(o[1], ii) - c * G(o[0], ii)) / det;
            Cplx const expected = G(ii, ii) - (G(ii, o[0]) * x0 + G(ii, o[1]) * x1);
            EXPECT_LT(distance(responseOf(Li, s)(0, 0), expected),
                      1e-11 * (1.0 + expected.magnitude()));
        }
    }
}

TEST(BilinearImage, IsTheDiscreteResponseOnTheUnitCircle)
{
    // A random discrete loop, and one with a pole near z = -1, which forces
    // the map of the other sign.
    LoopRealisation const plain = randomLoop(4, 2, 31, 0.05);
    LoopRealisation nearMinusOne = plain;
    nearMinusOne.A = lqr::Matrix<double>(4, 4);
    for (int k = 0; k < 4; ++k) {
        nearMinusOne.A(k, k) =
            std::vector<double>{-1.0 + 1e-9, 0.3, 0.5, -0.2}[static_cast<std::size_t>(k)];
    }
    nearMinusOne.A(0, 1) = 0.4;
    for (auto const& [L, expectedSign] : {std::pair{plain, 0}, std::pair{nearMinusOne, -1}}) {
        int sign = 0;
        LoopRealisation const G = lqr::bilinearImage(L, sign);
        if (expectedSign != 0) {
            EXPECT_EQ(sign, expectedSign);
        }
        for (double const nu : {0.1, 1.0, 3.0, 40.0}) {
            double const w = lqr::frequencyOfImage(nu, sign, L.sampleTime);
            Matrix<Cplx> const onCircle = responseOf(L, lqr::responsePoint(L, w));
            // nu > 0 maps to Im z > 0 for sign + 1, to Im z < 0 for sign - 1:
            // the conjugate point, whose response is the conjugate.
            Matrix<Cplx> const onAxis = responseOf(G, Cplx(0.0, sign > 0 ? nu : -nu));
            for (int i = 0; i < 2; ++i) {
                for (int j = 0; j < 2; ++j) {
                    EXPECT_LT(distance(onAxis(i, j), onCircle(i, j)),
                              1e-9 * (1.0 + onCircle(i, j).magnitude()))
                        << "sign " << sign << ", nu " << nu;
                }
            }
        }
    }
}

// The observer-based controller with an integrator, on the plant of the
// tracking runs of tests/response/closed_loop_laws_run_test.cpp
// (dx/dt = [0 1; -2 -0.5] x + [0; 1] u, y = x1 + u / 4, x1 measured,
// Kz = [3 2 -4]), continuous (L = [6; 5]) and sampled at T = 0.1 (the
// predictor gain [0.6; 0.9]). Its closed loop has the poles of the
// separation test of tests/design/estimator_test.cpp, scipy's eigenvalues
// of Aa - Ba Kz and A - L C_m (the matrices written there); its
// response is that of the controller and the plant in series, each its own
// system: -Kc P with the controller of inputs (y_m; y), states [xh; xi],
//   Kc = ([A - B Kx - L Cm, -B Ki; 0, Aii], [L, 0; 0, Bi_y], -[Kx Ki], 0),
// Aii = 0 and Bi_y = -1 (discrete 1 and -T), and P = (A, B, [Cm; C], [0; D]).
TEST(LoopAtInput, OfTheIntegralObserverLawHasTheDesignPolesAndIsTheControllerInSeriesWithThePlant)
{
    struct Case {
        char const* name;
        Matrix<double> A;
        Matrix<double> B;
        Matrix<double> L;
        double T;
        std::vector<Cplx> poles;
    };
    std::vector<Case> const cases = {
        {"continuous",
         lqr::test::matrixOf<double>(2, 2, {0, 1, -2, -0.5}),
         lqr::test::matrixOf<double>(2, 1, {0, 1}),
         lqr::test::matrixOf<double>(2, 1, {6, 5}),
         0.0,
         {{-2.240446428782086, 0},
          {-0.6297767856089573, 1.510436658656414},
          {-0.6297767856089573, -1.510436658656414},
          {-3.9999999999999996, 0},
          {-2.5000000000000004, 0}}},
        {"discrete",
         lqr::test::matrixOf<double>(
             2, 2,
             {0.990180930582829, 0.09721635233819681, -0.19443270467639362, 0.9415727544137306}),
         lqr::test::matrixOf<double>(2, 1, {0.004909534708585517, 0.09721635233819681}),
         lqr::test::matrixOf<double>(2, 1, {0.6, 0.9}),
         0.1,
         {{0.7607627618540238, 0},
          {0.9309148071701938, 0.14017677702480663},
          {0.9309148071701938, -0.14017677702480663},
          {0.6658768424982798, 0.1743230322744931},
          {0.6658768424982798, -0.1743230322744931}}},
    };
    Matrix<double> const C = lqr::test::matrixOf<double>(1, 2, {1, 0});
    double const D = 0.25;
    Matrix<double> const Cm = lqr::test::matrixOf<double>(1, 2, {1, 0});
    Matrix<double> const Kx = lqr::test::matrixOf<double>(1, 2, {3, 2});
    double const Ki = -4.0;
    for (Case const& c : cases) {
        bool const discrete = c.T > 0.0;
        double const Aii = discrete ? 1.0 : 0.0;
        lqr::ControlLaw law;
        law.Kx = Kx;
        law.Ki = lqr::test::matrixOf<double>(1, 1, {Ki});
        law.estimator = lqr::EstimatorModel{c.A, c.B, Cm, c.L};
        law.sampleTime = c.T;
        LoopRealisation const L = lqr::loopAtInput(
            lqr::stateSpace(c.A, c.B, C, lqr::test::matrixOf<double>(1, 1, {D}), c.T), law);

        std::vector<Cplx> const closed = lqr::eigenvaluesOf(lqr::closedLoopMatrix(L));
        ASSERT_EQ(closed.size(), c.poles.size()) << c.name;
        for (Cplx const& pole : c.poles) {
            double nearest = HUGE_VAL;
            for (Cplx const& z : closed) {
                nearest = std::fmin(nearest, distance(z, pole));
            }
            EXPECT_LT(nearest, 1e-12) << c.name << ": " << pole.re << " + " << pole.im << "i";
        }

        // The controller and the plant as systems of their own.
        Matrix<double> const BKx = c.B * Kx;
        Matrix<double> const LCm = c.L * Cm;
        Matrix<double> Ac(3, 3);
        Matrix<double> Bc(3, 2);
        Matrix<double> Cc(1, 3);
        for (int i = 0; i < 2; ++i) {
            for (int j = 0; j < 2; ++j) {
                Ac(i, j) = c.A(i, j) - BKx(i, j) - LCm(i, j);
            }
            Ac(i, 2) = -c.B(i, 0) * Ki;
            Bc(i, 0) = c.L(i, 0);
            Cc(0, i) = -Kx(0, i);
        }
        Ac(2, 2) = Aii;
        Bc(2, 1) = discrete ? -c.T : -1.0;
        Cc(0, 2) = -Ki;
        Matrix<double> Cp(2, 2);
        Matrix<double> Dp(2, 1);
        for (int j = 0; j < 2; ++j) {
            Cp(0, j) = Cm(0, j);
            Cp(1, j) = C(0, j);
        }
        Dp(1, 0) = D;
        lqr::FrequencyResponse const controller(Ac, Bc, Cc, Matrix<double>(1, 2));
        lqr::FrequencyResponse const plant(c.A, c.B, Cp, Dp);
        for (double const w : {0.05, 0.7, 3.0, 20.0}) {
            // Up to 20 rad/s, below the discrete loop's pi / T = 31.4 rad/s.
            Cplx const s = lqr::responsePoint(L, w);
            Matrix<Cplx> const K = controller.at(s);
            Matrix<Cplx> const P = plant.at(s);
            Cplx const series = K(0, 0) * P(0, 0) + K(0, 1) * P(1, 0);
            Cplx const loop = responseOf(L, s)(0, 0);
            EXPECT_LT(distance(loop, Cplx(-series.re, -series.im)),
                      1e-12 * (1.0 + std::hypot(series.re, series.im)))
                << c.name << " at w = " << w;
        }
    }
}

}  // namespace

// The state-space systems and their interconnections against their
// transfer-function meaning, at points of the complex plane: the series
// connection G2 G1, the feedback connection of a plant and a controller
// with an algebraic loop through both feedthroughs, the loop broken at one
// input; and the shape check that names the matrix that does not fit.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/frequency_response.hpp"
#include "matrix/matrix.hpp"
#include "support/matrix_test_support.hpp"
#include "support/random_matrices.hpp"
#include "support/thrown_text.hpp"
#include "system/interconnection.hpp"
#include "system/state_space.hpp"

namespace {

using lqr::Complex;
using lqr::Matrix;
using lqr::StateSpace;
using Cplx = Complex<double>;

Matrix<Cplx> responseOf(StateSpace const& G, Cplx const& s)
{
    return lqr::FrequencyResponse(G.A, G.B, G.C, G.D).at(s);
}

Matrix<Cplx> product(Matrix<Cplx> const& X, Matrix<Cplx> const& Y)
{
    Matrix<Cplx> P(X.rowCount(), Y.columnCount());
    for (std::uint32_t i = 0; i < X.rowCount(); ++i) {
        for (std::uint32_t j = 0; j < Y.columnCount(); ++j) {
            Cplx sum(0.0, 0.0);
            for (std::uint32_t k = 0; k < X.columnCount(); ++k) {
                sum = sum + X(static_cast<int>(i), static_cast<int>(k)) *
                                Y(static_cast<int>(k), static_cast<int>(j));
            }
            P(static_cast<int>(i), static_cast<int>(j)) = sum;
        }
    }
    return P;
}

double distance(Matrix<Cplx> const& X, Matrix<Cplx> const& Y)
{
    double largest = 0.0;
    for (std::uint32_t i = 0; i < X.rowCount(); ++i) {
        for (std::uint32_t j = 0; j < X.columnCount(); ++j) {
            Cplx const d = X(static_cast<int>(i), static_cast<int>(j)) -
                           Y(static_cast<int>(i), static_cast<int>(j));
            largest = std::fmax(largest, std::hypot(d.re, d.im));
        }
    }
    return largest;
}

StateSpace randomSystem(unsigned n, unsigned m, unsigned p, std::uint32_t seed, double D = 0.3)
{
    return lqr::stateSpace(lqr::test::randomMatrix(n, n, seed, -1.0),
                           lqr::test::randomMatrix(n, m, seed + 1),
                           lqr::test::randomMatrix(p, n, seed + 2),
                           lqr::scaled(lqr::test::randomMatrix(p, m, seed + 3), D));
}

std::vector<Cplx> const points = {{0.0, 0.3}, {0.5, 2.0}, {-0.2, 7.0}};

TEST(Series, IsTheProductOfTheResponses)
{
    StateSpace const G1 = randomSystem(3, 2, 4, 11);
    StateSpace const G2 = randomSystem(2, 4, 1, 21);
    StateSpace const G = lqr::series(G1, G2);
    ASSERT_EQ(G.stateCount(), 5u);
    for (Cplx const& s : points) {
        Matrix<Cplx> const expected = product(responseOf(G2, s), responseOf(G1, s));
        EXPECT_LT(distance(responseOf(G, s), expected), 1e-12) << s.re << " + " << s.im << "i";
    }
}

// The plant P: [u; d] -> yp, the controller K: [r; yp] -> [u; z], both with
// feedthroughs, so that u and yp solve an algebraic loop. At a point s the
// loop's response from [r; d] to [yp; yk] solves the same equations with
// the transfer matrices: yp = Pu u + Pd d, yk = Kr r + Ky yp, u = the first
// rows of yk.
TEST(FeedbackConnection, SolvesTheLoopOfPlantAndControllerAtEveryFrequency)
{
    unsigned const m = 2;
    StateSpace const P = randomSystem(3, m + 1, 2, 31, 0.4);
    StateSpace const K = randomSystem(2, 1 + 2, m + 1, 41, 0.4);
    StateSpace const loop = lqr::feedbackConnection(P, K, m);
    ASSERT_EQ(loop.inputCount(), 2u);   // r, d
    ASSERT_EQ(loop.outputCount(), 5u);  // yp (2), yk (3)
    for (Cplx const& s : points) {
        Matrix<Cplx> const Ps = responseOf(P, s);
        Matrix<Cplx> const Ks = responseOf(K, s);
        // Unknowns yp (2) and u (2), for the inputs r and d: a 4 x 4 solve by
        // Gaussian elimination with the two right-hand sides.
        // yp - Pu u = Pd d;  u - Ku_y yp = Ku_r r.
        Matrix<Cplx> M(4, 4);
        Matrix<Cplx> rhs(4, 2);
        for (int i = 0; i < 2; ++i) {
            M(i, i) = Cplx(1.0, 0.0);
            M(2 + i, 2 + i) = Cplx(1.0, 0.0);
            for (int j = 0; j < 2; ++j) {
                M(i, 2 + j) = Cplx(0.0, 0.0) - Ps(i, j);
                M(2 + i, j) = Cplx(0.0, 0.0) - Ks(i, 1 + j);
            }
            rhs(i, 1) = Ps(i, 2);
            rhs(2 + i, 0) = Ks(i, 0);
        }
        for (int k = 0; k < 4; ++k) {
            int pivot = k;
            for (int i = k + 1; i < 4; ++i) {
                if (M(i, k).magnitude() > M(pivot, k).magnitude()) {
                    pivot = i;
                }
            }
            for (int j = 0; j < 4; ++j) {
                std::swap(M(k, j), M(pivot, j));
            }
            for (int j = 0; j < 2; ++j) {
                std::swap(rhs(k, j), rhs(pivot, j));
            }
            for (int i = k + 1; i < 4; ++i) {
                Cplx const f = M(i, k) / M(k, k);
                for (int j = k; j < 4; ++j) {
                    M(i, j) = M(i, j) - f * M(k, j);
                }
                for (int j = 0; j < 2; ++j) {
                    rhs(i, j) = rhs(i, j) - f * rhs(k, j);
                }
            }
        }
        Matrix<Cplx> x(4, 2);
        for (int k = 3; k >= 0; --k) {
            for (int j = 0; j < 2; ++j) {
                Cplx v = rhs(k, j);
                for (int i = k + 1; i < 4; ++i) {
                    v = v - M(k, i) * x(i, j);
                }
                x(k, j) = v / M(k, k);
            }
        }
        Matrix<Cplx> const loopResponse = responseOf(loop, s);
        // yp, then yk = Kr r + Ky yp: u are its first two rows, z its third.
        Matrix<Cplx> expected(5, 2);
        for (int j = 0; j < 2; ++j) {
            for (int i = 0; i < 2; ++i) {
                expected(i, j) = x(i, j);
            }
            for (int i = 0; i < 3; ++i) {
                Cplx v = j == 0 ? Ks(i, 0) : Cplx(0.0, 0.0);
                for (int k = 0; k < 2; ++k) {
                    v = v + Ks(i, 1 + k) * x(k, j);
                }
                expected(2 + i, j) = v;
            }
        }
        EXPECT_LT(distance(loopResponse, expected), 1e-11) << s.re << " + " << s.im << "i";
    }
}

TEST(FeedbackConnection, RefusesALoopThatIsNotWellPosed)
{
    // u = yp and yp = u: I - Du Dkuy = 0.
    StateSpace const P = lqr::stateSpace(Matrix<double>(0, 0), Matrix<double>(0, 1),
                                         Matrix<double>(1, 0), lqr::test::scalar(1.0));
    StateSpace const K = lqr::stateSpace(Matrix<double>(0, 0), Matrix<double>(0, 1),
                                         Matrix<double>(1, 0), lqr::test::scalar(1.0));
    EXPECT_EQ(lqr::test::matrixExceptionText([&] { lqr::feedbackConnection(P, K, 1); }),
              "the loop of a plant and its controller: the loop is not well posed: I - D_u D_y "
              "is singular");
}

TEST(StateSpace, ShapeCheckNamesTheMatrixThatDoesNotFit)
{
    Matrix<double> const A(2, 2);
    Matrix<double> const B(2, 1);
    Matrix<double> const C(1, 2);
    Matrix<double> const D(1, 1);
    struct Case {
        char const* name;
        StateSpace G;
        char const* message;
    };
    std::vector<Case> const cases = {
        {"A not square",
         {Matrix<double>(2, 3), B, C, D, 0.0},
         "the system: A is 2 x 3, it must be square (A 2 x 3, B 2 x 1, C 1 x 2)"},
        {"B of other rows",
         {A, Matrix<double>(3, 1), C, D, 0.0},
         "the system: B is 3 x 1, it must be 2 x m (A 2 x 2, B 3 x 1, C 1 x 2)"},
        {"C of other columns",
         {A, B, Matrix<double>(1, 3), D, 0.0},
         "the system: C is 1 x 3, it must be p x 2 (A 2 x 2, B 2 x 1, C 1 x 3)"},
        {"D of another shape",
         {A, B, C, Matrix<double>(2, 1), 0.0},
         "the system: D is 2 x 1, it must be 1 x 1 (A 2 x 2, B 2 x 1, C 1 x 2)"},
        {"negative sample time",
         {A, B, C, D, -0.1},
         "the system: the sample time must be 0 (continuous time) or a positive number"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lqr::test::matrixExceptionText([&] { lqr::checkSystem(c.G); }), c.message);
    }
    // A D left out stands for the zeros.
    StateSpace const G = lqr::stateSpace(A, B, C, Matrix<double>(0, 0));
    EXPECT_EQ(G.D.rowCount(), 1u);
    EXPECT_EQ(G.D.columnCount(), 1u);
}

}  // namespace

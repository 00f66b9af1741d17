// The separated states of a loop with an estimator, w = [x; xi; e] with
// e = x - xh: the same transfer function as in [x; xh; xi], the closed loop
// of an observer-based law block triangular there with the regulator's and
// the estimator's poles, and its eigenvectors taken back to [x; xh; xi]
// eigenvectors of the loop's own matrix.
#include <cmath>
#include <complex>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/frequency_response.hpp"
#include "matrix/eigen_decomposition.hpp"
#include "matrix/matrix.hpp"
#include "support/matrix_test_support.hpp"
#include "support/random_matrices.hpp"
#include "system/closed_loop.hpp"
#include "system/separated_states.hpp"

namespace {

using lqr::Complex;
using lqr::Matrix;
using lqr::StateSpace;
using lqr::test::matrixOf;
using Cplx = Complex<double>;

double distance(Cplx const& a, Cplx const& b)
{
    return std::hypot(a.re - b.re, a.im - b.im);
}

TEST(SeparatedStates, KeepTheTransferFunction)
{
    // Two plant states, their estimates and one integrator; two inputs and
    // three outputs.
    StateSpace const S =
        lqr::stateSpace(lqr::test::randomMatrix(5, 5, 41), lqr::test::randomMatrix(5, 2, 42),
                        lqr::test::randomMatrix(3, 5, 43), lqr::test::randomMatrix(3, 2, 44), 0.0);
    StateSpace const W = lqr::separatedStates(S, 2, 1);
    for (Cplx const s : {Cplx(0.0, 0.3), Cplx(-0.2, 2.0), Cplx(1.5, -0.7)}) {
        Matrix<Cplx> const g = lqr::FrequencyResponse(S.A, S.B, S.C, S.D).at(s);
        Matrix<Cplx> const h = lqr::FrequencyResponse(W.A, W.B, W.C, W.D).at(s);
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 2; ++j) {
                EXPECT_LT(distance(g(i, j), h(i, j)), 1e-12 * (1.0 + g(i, j).magnitude()));
            }
        }
    }
    EXPECT_THROW(lqr::separatedStates(S, 2, 0), lqr::MatrixException);
}

// The law u = -Kx xh on the estimate of the plant x' = A x + B u, y_m = x1:
// in w its closed loop is [[A - B Kx, B Kx], [0, A - L C_m]], with those
// poles, and each eigenvector taken back is one of the loop's own.
TEST(SeparatedStates, MakeTheObserverLoopBlockTriangular)
{
    Matrix<double> const A = matrixOf<double>(2, 2, {0.0, 1.0, -2.0, -0.5});
    Matrix<double> const B = matrixOf<double>(2, 1, {0.0, 1.0});
    Matrix<double> const Cm = matrixOf<double>(1, 2, {1.0, 0.0});
    lqr::ControlLaw law;
    law.Kx = matrixOf<double>(1, 2, {3.0, 2.0});
    law.estimator = lqr::EstimatorModel{A, B, Cm, matrixOf<double>(2, 1, {6.0, 5.0})};
    lqr::ClosedLoop const loop =
        lqr::closeLoop(lqr::stateSpace(A, B, Matrix<double>(0, 2), Matrix<double>(0, 1), 0.0), law);
    Matrix<double> const M = loop.system.A;
    Matrix<double> const Ws = lqr::separatedClosedLoop(M, 2, 0);
    // A - B Kx = [[0, 1], [-5, -2.5]], B Kx = [[0, 0], [3, 2]],
    // A - L C_m = [[-6, 1], [-7, -0.5]].
    std::vector<double> const expected = {0, 1, 0, 0, -5, -2.5, 3, 2, 0, 0, -6, 1, 0, 0, -7, -0.5};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(Ws(i, j), expected[static_cast<std::size_t>(4 * i + j)]) << i << ", " << j;
        }
    }
    lqr::Eigensystem const e = lqr::eigensystemOf(Ws);
    Matrix<Cplx> const V = lqr::unseparatedVectors(e.vectors, 2, 0);
    for (int k = 0; k < 4; ++k) {
        Cplx const lambda = e.values[static_cast<std::size_t>(k)];
        for (int i = 0; i < 4; ++i) {
            Cplx r(0.0, 0.0);
            for (int j = 0; j < 4; ++j) {
                r += V(j, k) * M(i, j);
            }
            r = r - V(i, k) * lambda;
            EXPECT_LT(r.magnitude(), 1e-12) << "vector " << k << ", row " << i;
        }
    }
}

}  // namespace

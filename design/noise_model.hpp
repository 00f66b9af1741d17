// The noise model of an estimator problem (design/estimator.hpp): the
// plant's process noise w through G and its measurement noise v,
//
//     dx/dt = A x + B u + G w,    y_m = C_m x + v,
//
// with the covariances (in continuous time the intensities) E[w w^T] = Qn,
// E[v v^T] = Rn and E[w v^T] = Nn; the covariances the noise brings into
// the state, G Qn G^T and G Nn, and the check of the model's shapes and
// definiteness that every estimator design starts with.
#pragma once

#include <cstdint>

#include "matrix/matrix.hpp"

namespace lqr {

// The process-noise input G (n x w), the covariances Qn (w x w), Rn (q x q)
// and the cross covariance Nn (w x q, or 0 x 0 for none).
struct NoiseModel {
    Matrix<double> G = Matrix<double>(0, 0);
    Matrix<double> Qn = Matrix<double>(0, 0);
    Matrix<double> Rn = Matrix<double>(0, 0);
    Matrix<double> Nn = Matrix<double>(0, 0);
};

bool hasCrossCovariance(NoiseModel const& noise);

// G Qn G^T, the covariance of the process noise as it enters the state
// (symmetrised).
Matrix<double> processNoiseCovariance(NoiseModel const& noise);

// G Nn, or the n x q zeros without a cross covariance.
Matrix<double> processCrossCovariance(NoiseModel const& noise, std::uint32_t q);

// The joint covariance [[Qn, Nn], [Nn^T, Rn]] of (w; v), Nn taken as zero
// when the model has none.
Matrix<double> jointNoiseCovariance(NoiseModel const& noise);

// Throws MatrixException, with a message that names the matrix and
// what is wrong with it, unless A is n x n with n >= 1, C_m q x n with
// q >= 1, G n x w with w >= 1, Qn w x w symmetric positive semi-definite,
// Rn q x q symmetric positive definite and Nn either 0 x 0 or w x q with
// [[Qn, Nn], [Nn^T, Rn]] positive semi-definite (design/weight_checks.hpp
// decides definiteness).
void checkNoiseModel(Matrix<double> const& A, Matrix<double> const& Cm, NoiseModel const& noise);

}  // namespace lqr

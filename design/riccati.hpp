// getP: the stabilising solution P of the continuous algebraic Riccati
// equation of the linear-quadratic regulator,
//
//   A^T P + P A - P B R^-1 B^T P + Q = 0,
//
// by the eigenvector method. The Hamiltonian
//
//   H = [  A   -B R^-1 B^T ]
//       [ -Q   -A^T        ]
//
// is handed to the eigen solver (tolerance 1e-9); the eigenvectors of the
// first n eigenvalues, in the solver's index order, whose real part is not
// positive form [X1; X2], and P is the real part of X2 X1^-1 (neither
// symmetrised nor checked). On the way the eigenvalues, as a diagonal matrix,
// and every eigenvector are written to the report stream. feedbackGain then
// forms the regulator's gain from P.
//
// Throws MatrixException: "Operatiorn void!! ; Invert matrix not exist" when R
// has no inverse (before anything is written) or when X1 is singular, in
// particular when fewer than n stable eigenvalues fill it (after the
// report); "Operatiorn void!!" when the shapes do not fit.
#pragma once

#include <ostream>

#include "matrix/matrix.hpp"

namespace lqr {

// The Hamiltonian H above, (A's rows + Q's rows) x (2 x A's columns), each
// block added into a zero matrix with pivotMerge. Throws what inverse and
// operator* throw.
Matrix<double> hamiltonian(Matrix<double> const& A, Matrix<double> const& B,
                           Matrix<double> const& Q, Matrix<double> const& R);

Matrix<double> getP(Matrix<double> const& A, Matrix<double> const& B, Matrix<double> const& Q,
                    Matrix<double> const& R, std::ostream& report);

// Writes the report to standard output.
Matrix<double> getP(Matrix<double> const& A, Matrix<double> const& B, Matrix<double> const& Q,
                    Matrix<double> const& R);

// The optimal state-feedback gain F = (R^-1 B^T) P of the control law
// u = -F x, associated in this order. Throws what inverse and operator* throw.
inline Matrix<double> feedbackGain(Matrix<double> const& B, Matrix<double> const& R,
                                   Matrix<double> const& P)
{
    Matrix<double> const Bt = B.transpose();
    Matrix<double> const Rinv = R.inverse();
    return (Rinv * Bt) * P;
}

}  // namespace lqr

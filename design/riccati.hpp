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
// and every eigenvector are written to the report stream.
//
// Throws MatrixException: "Operatiorn void!! ; Invert matrix not exist" when R
// has no inverse (before anything is written) or when fewer than n stable
// eigenvalues fill X1 (after the report); "Operatiorn void!!" when the shapes
// do not fit.
#pragma once

#include <ostream>

#include "matrix/matrix.hpp"

namespace lqr {

Matrix<double> getP(Matrix<double> const& A, Matrix<double> const& B, Matrix<double> const& Q,
                    Matrix<double> const& R, std::ostream& report);

// Writes the report to standard output.
Matrix<double> getP(Matrix<double> const& A, Matrix<double> const& B, Matrix<double> const& Q,
                    Matrix<double> const& R);

}  // namespace lqr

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
// symmetrised nor checked). On the way the eigenvalues, as a diagonal matrix
// after "eigen-values:", and every eigenvector after "eigen-vector(k):" are
// written to the report stream in the matrix text format (the program's
// reports write the same text from a verified design: app/reports/regulator_text.hpp).
// feedbackGain then forms the regulator's gain from P.
//
// The method is Potter's (J. E. Potter, "Matrix quadratic solutions", SIAM
// Journal on Applied Mathematics 14, 1966; A. G. J. MacFarlane, 1963): the
// stable invariant subspace of H, spanned by [X1; X2], gives P = X2 X1^-1.
//
// When the answer means anything: A is n x n, B n x m, Q n x n symmetric
// positive semi-definite and R m x m symmetric positive definite; (A, B) is
// stabilisable, (Q, A) detectable, and H has no eigenvalue on the imaginary
// axis. Then H has exactly n eigenvalues in the open left half-plane, X1 is
// invertible and P is the unique stabilising solution. getP itself checks
// none of this; verifyDesign (design/verification.hpp) checks the result,
// and designRegulator (design/regulator.hpp) does both and falls back on a
// second method where this one fails.
//
// Throws MatrixException: "Operatiorn void!! ; Invert matrix not exist" when R
// has no inverse (before anything is written) or when X1 is singular, in
// particular when fewer than n stable eigenvalues fill it (after the
// report); "Operatiorn void!!" when the shapes do not fit; and what the eigen
// solver throws.
#pragma once

#include <ostream>

#include "matrix/matrix.hpp"

namespace lqr {

// The deflation tolerance getP passes to the eigen solver.
inline constexpr double riccatiEigenTolerance = 1e-9;

// The Hamiltonian H above, (A's rows + Q's rows) x (2 x A's columns), each
// block added into a zero matrix with pivotMerge. Throws what inverse and
// operator* throw.
Matrix<double> hamiltonian(Matrix<double> const& A, Matrix<double> const& B,
                           Matrix<double> const& Q, Matrix<double> const& R);

// P = Re(X2 X1^-1) from the eigen solver's result E of the 2n x 2n
// Hamiltonian, the selection of stable eigenvectors described above. Throws
// "Operatiorn void!! ; Invert matrix not exist" when X1 is singular.
Matrix<double> solutionFromEigenvectors(Matrix<Complex<double>> const& E);

Matrix<double> getP(Matrix<double> const& A, Matrix<double> const& B, Matrix<double> const& Q,
                    Matrix<double> const& R, std::ostream& report);

// Writes the report to standard output.
Matrix<double> getP(Matrix<double> const& A, Matrix<double> const& B, Matrix<double> const& Q,
                    Matrix<double> const& R);

// The built-in report's design: getP's P (the eigenvector method, its bits),
// its gain by feedbackGain and the eigen solver's result E of the
// Hamiltonian that the report is written from. Checked against the verified
// design of designRegulator (design/regulator.hpp): the two P agree to
// within eigenvectorMethodAgreement relative (Frobenius norm), or DesignError
// says by how much they differ. The eigenvector method's P is accurate to
// about 1e-7 on the built-in aircraft, the Schur method's to rounding.
struct EigenvectorDesign {
    Matrix<double> P;
    Matrix<double> F;
    Matrix<Complex<double>> hamiltonianEigen;
};

inline constexpr double eigenvectorMethodAgreement = 1e-6;

EigenvectorDesign designByEigenvectors(Matrix<double> const& A, Matrix<double> const& B,
                                       Matrix<double> const& Q, Matrix<double> const& R);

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

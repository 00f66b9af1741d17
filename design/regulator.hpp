// designRegulator: the linear-quadratic regulator of a plant, verified.
//
// For dx/dt = A x + B u and the cost integral of x^T Q x + u^T R u +
// 2 x^T N u it finds the stabilising solution P of the Riccati equation
//
//   A^T P + P A - (P B + N) R^-1 (B^T P + N^T) + Q = 0,
//
// the gain F = R^-1 (B^T P + N^T) of the control law u = -F x, and checks
// the pair with verifyDesign (design/verification.hpp). It returns a design
// only when the check passes: a design that fails is never handed out as a
// result. The problem is prepared once (design/riccati_problem.hpp: the
// weights symmetrised, R factored by Cholesky, the Hamiltonian formed) and
// every method, the gain and the check work from it.
//
// Methods, in the order they are tried:
//  1. schur: Laub's Schur method on the balanced Hamiltonian
//     (design/schur_riccati.hpp);
//  2. matrixSign: the matrix sign function of the Hamiltonian
//     (design/sign_function_riccati.hpp), where the first method cannot form
//     P or its P does not pass.
// Both work on the problem in units of like size (scaledByStates,
// design/riccati_problem.hpp). Each P is refined by Newton's method while
// its residual is above the limit, and by one Newton step in the units of
// its own diagonal where the step after it confirms that it converges
// (confirmedNewtonStep, design/schur_riccati.hpp). When neither gives a verified design, the reason
// is looked for, on the balanced problem and with the margin of the stability check: (A, B) not
// stabilisable (design/stabilisability.hpp), or an eigenvalue of the Hamiltonian on the imaginary
// axis (named as computed); in both cases no stabilising solution exists, and the error says so.
// Otherwise the problem has a solution that double precision cannot reach to the accuracy of its
// check, and the error says that instead, with the figures of both methods.
//
// Throws DesignError when no verified design is found; MatrixException when
// the shapes do not fit, R is not positive definite, or an entry is not
// finite.
#pragma once

#include <string>
#include <vector>

#include "design/design_error.hpp"
#include "design/verification.hpp"
#include "matrix/matrix.hpp"

namespace lqr {

enum class RiccatiMethod {
    schur,
    matrixSign,
};

// The method's name for reports and machine-readable output: "schur" or
// "matrix-sign-function".
char const* methodName(RiccatiMethod method);

struct RegulatorDesign {
    Matrix<double> P;
    Matrix<double> F;
    RiccatiMethod method;
    DesignVerification verification;
    // The eigenvalues of the Hamiltonian from its real Schur form, the
    // stable ones first (the same for either method: the sign function is
    // tried only after the Schur form was computed).
    std::vector<Complex<double>> hamiltonianEigenvalues;
    // The estimate of P's relative error (relativeErrorEstimate,
    // design/verification.hpp); NaN where the caller left it out.
    double relativeErrorEstimate;
};

// What a design computes beyond its verified P and F: the estimate of P's
// relative error, a Lyapunov solve on the closed loop, for callers that show
// it (every design file's report does; a dual design whose caller estimates
// its own error, or a Python call without full_output, need not).
struct RegulatorOptions {
    bool errorEstimate = true;
};

RegulatorDesign designRegulator(Matrix<double> const& A, Matrix<double> const& B,
                                Matrix<double> const& Q, Matrix<double> const& R,
                                Matrix<double> const& N = Matrix<double>(0, 0),
                                RegulatorOptions const& options = {});

// The relative error estimate above which a design comes with a warning:
// fewer than six digits of P can be trusted.
inline constexpr double accuracyWarningLevel = 1e-6;

// A sentence on the digits of P that can be trusted, for an error estimate
// above accuracyWarningLevel, for example "P may have only about 3 correct
// digits (estimated relative error 4.1e-04): the problem is ill-conditioned";
// empty otherwise.
std::string accuracyNote(RegulatorDesign const& design);

// The same sentence for any estimate of P's relative error (a discrete design's, an
// estimator's).
std::string accuracyNote(double relativeErrorEstimate);

// Why a verification failed, in words with its figure, for example
// "relative Riccati residual 3.2e-05 is above the limit 3.6e-15"; empty
// when it passed.
std::string verificationFailure(DesignVerification const& verification);

}  // namespace lqr

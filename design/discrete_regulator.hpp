// designDiscreteRegulator: the discrete-time linear-quadratic regulator of a plant,
// verified.
//
// For x[k+1] = A x[k] + B u[k] and the cost sum over k of x'Qx + u'Ru + 2x'Nu it finds the
// stabilising solution P of the discrete Riccati equation (design/discrete_riccati.hpp),
// the gain F = (R + B'PB)^-1 (B'PA + N') of the control law u[k] = -F x[k], and checks
// the pair with verifyDiscreteDesign (design/discrete_verification.hpp). It returns a
// design only when the check passes; which method produced P is part of the result.
//
// Methods, in the order they are tried:
//  1. doubling: the structure-preserving doubling algorithm, refined by Newton steps. It
//     works for a singular A (a plant with a pure delay, a deadbeat design) as well.
//  2. newtonHewer: Hewer's iteration from a stabilising gain, refined the same way, where
//     the first fails or does not verify; it needs no detectability of (Q, A) (a state
//     weight that does not see an unstable mode, Q = 0 for the smallest input).
// Each method starts in the units that balance the symplectic pencil (balancedUnits,
// design/discrete_riccati.hpp) and its P is refined by Newton steps in the units of its
// own solution (P(i, i)^(-1/2), where the verification measures it too); where that P
// does not pass, the method runs again in those units while they change: a state whose
// cost is 10^20 beside one of cost 1 leaves the small block of a P found in other units
// wrong. The verification carries an estimate of P's relative error (accuracyNote below
// words it).
//
// When neither gives a verified design, the reason is looked for: (A, B) not
// stabilisable (a mode with |z| >= 1 that no input reaches, named), or an eigenvalue of
// the symplectic pencil on the unit circle (named); in both cases no stabilising solution
// exists, and the error says so in those words. Otherwise the error gives both methods'
// failures (once, where they are the same): a check that failed with its figure (a loop
// that double precision cannot close among them), or what stopped the method.
//
// Throws DesignError when no verified design is found, with a message that names the
// reason or the check that failed and its figure, and for a non-finite entry;
// MatrixException "Operatiorn void!!" when the shapes do not fit (N is n x m, or 0 x 0
// for none) and "Operatiorn void!! ; Invert matrix not exist" when R is singular.
#pragma once

#include <string>

#include "design/design_error.hpp"
#include "design/discrete_riccati.hpp"
#include "design/discrete_verification.hpp"
#include "matrix/matrix.hpp"

namespace lqr {

enum class DiscreteRiccatiMethod {
    doubling,
    newtonHewer,
};

// The method's name for reports and machine-readable output:
// "structure-preserving-doubling" or "newton-hewer".
char const* methodName(DiscreteRiccatiMethod method);

struct DiscreteRegulatorDesign {
    Matrix<double> P{0, 0};
    Matrix<double> F{0, 0};
    DiscreteRiccatiMethod method = DiscreteRiccatiMethod::doubling;
    DiscreteDesignVerification verification;
};

// The sentence on the digits of P that can be trusted, as accuracyNote of a continuous
// design (design/regulator.hpp) words it, for the verification's relativeErrorEstimate;
// empty at or below accuracyWarningLevel.
std::string accuracyNote(DiscreteRegulatorDesign const& design);

DiscreteRegulatorDesign designDiscreteRegulator(Matrix<double> const& A, Matrix<double> const& B,
                                                Matrix<double> const& Q, Matrix<double> const& R,
                                                Matrix<double> const& N = Matrix<double>(0, 0));

}  // namespace lqr

// uncontrollableUnstableMode: a mode of the plant that no input can steer
// and that does not decay by itself, the reason why (A, B) is not
// stabilisable.
//
// By the Popov-Belevitch-Hautus test, (A, B) is stabilisable exactly when
// [A - lambda I, B] has full row rank n for every eigenvalue lambda of A
// with a non-negative real part (Hautus, "Stabilization, controllability
// and observability of linear autonomous systems", Indag. Math. 32, 1970).
// The rank is decided by QR with column pivoting on the real form of that
// matrix, equilibrated by its rows and columns (rankInAnyUnits), at a
// relative tolerance of rankTolerance: an eigenvalue's real part counts as
// non-negative from -imaginaryAxisTolerance ||A|| on. For a discrete-time
// plant the modes to test are those with |z| >= 1.
//
// The verdicts do not depend on the units of the states: x = D x~ makes
// [A~ - lambda I, B~] = D^-1 [A - lambda I, B] diag(D, I), rows and columns
// scaled, which the equilibration undoes. A mode reached through an entry of
// 10^-8 is reached (A = [[0, 1], [0, -10^8]], B = [0; 1]: in the units
// x~2 = 10^8 x2 the coupling is 1), and one whose rank deficiency is hidden
// by the rounding of the data alone (a rotated plant's) is not. The only
// entries the test computes, the diagonal A(i, i) - lambda, are set to zero
// where they are below the accuracy of the computed eigenvalue (the margin
// of the stability check): a mode of a triangular block would otherwise be
// reached through the rounding of lambda, which the equilibration would
// raise to the size of the data.
#pragma once

#include <cstdint>
#include <optional>

#include "matrix/matrix.hpp"

namespace lqr {

// The relative size below which a diagonal entry of the pivoted R counts as
// zero: well above the rounding level of the QR (n eps), well below the
// controllability margins of a design worth the name.
inline constexpr double rankTolerance = 1e-10;

// The numerical rank of M with the relative tolerance rankTolerance, decided
// on M equilibrated by its rows and columns (matrix/equilibration.hpp): the
// same whatever the units of M's rows and columns.
std::uint32_t rankInAnyUnits(Matrix<double> const& M);

// The first eigenvalue of A (n x n, finite) with a non-negative real part
// at which [A - lambda I, B] loses rank, or nothing when (A, B) is
// stabilisable.
std::optional<Complex<double>> uncontrollableUnstableMode(Matrix<double> const& A,
                                                          Matrix<double> const& B);

// How close to the unit circle, in modulus, an eigenvalue of a discrete-time plant counts
// as on it.
inline constexpr double unitCircleTolerance = 1e-8;

// The discrete-time counterpart: the first eigenvalue of A with |z| >= 1 -
// unitCircleTolerance at which [A - z I, B] loses rank, or nothing when (A, B) is
// stabilisable in discrete time.
std::optional<Complex<double>> uncontrollableUnstableDiscreteMode(Matrix<double> const& A,
                                                                  Matrix<double> const& B);

// The first eigenvalue of A on the imaginary axis (within the same margin)
// at which [A - lambda I; Q] loses rank: a mode on the axis that the
// symmetric weight Q does not see. With (A, B) stabilisable, the
// Hamiltonian of the regulator problem has an eigenvalue on the imaginary
// axis exactly when there is one (Kucera, "A contribution to matrix
// quadratic equations", IEEE Trans. Autom. Control 17, 1972); it is then an
// eigenvalue of the Hamiltonian too.
std::optional<Complex<double>> unobservableAxisMode(Matrix<double> const& A,
                                                    Matrix<double> const& Q);

}  // namespace lqr

// The modes of a linear system: each eigenvalue of A with its natural
// frequency, damping ratio and time constant, and the states that take part
// in it.
//
//   std::vector<Mode> m = modes(A);                 continuous, dx/dt = A x
//   std::vector<Mode> m = modes(A, sampleTime);     discrete, x[k+1] = A x[k]
//
// For a continuous pole s, as the damp functions of control toolboxes:
//   wn = |s|,  zeta = -Re s / |s|,  time constant = 1 / (zeta wn) = -1 / Re s,
// with zeta = -1 and the time constant +inf for s = 0 (an integrator), and a
// negative time constant for an unstable real part. A discrete pole z is
// taken to the s plane by s = ln(z) / T (the principal logarithm, so
// |Im s| <= pi / T); z = 0 gives wn = +inf, zeta = 1, time constant 0. The
// modes are sorted by wn, a complex pair with the positive imaginary part
// first.
//
// The dominant states: those whose participation factor p_i = |v_i| |w_i|
// (v the right and w the left eigenvector) is at least dominanceFraction of
// the largest, the rule of system/state_shares.hpp, which does not depend on
// the units of the states. Where the left eigenvector is not defined (the
// eigenvalue is defective, as the double zero of a double integrator: the
// matrix of eigenvectors is singular, or the eigenvalue's condition
// ||v|| ||w|| / |w^H v| exceeds 1e8 in A's balanced states, where the units
// of the states leave only powers of two) the shares are those of |v_i|, in
// the states' own units, and the mode says so (byParticipation false).
//
// Throws MatrixException for a non-square or non-finite A and
// for a negative or non-finite sample time.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "matrix/matrix.hpp"
#include "system/state_shares.hpp"

namespace lqr {

struct Mode {
    // The eigenvalue of A: s, or z of a discrete system.
    Complex<double> pole;
    // s itself, or ln(z) / T.
    Complex<double> s;
    double wn;
    double zeta;
    double timeConstant;
    std::vector<StateShare> dominantStates;
    bool byParticipation;
};

std::vector<Mode> modes(Matrix<double> const& A, double sampleTime = 0.0);

// The modes of a system matrix given in other states, A = S As S^-1: the
// eigenvalues of As, and its eigenvectors taken back to A's states by
// toStates (v = S vs, system/separated_states.hpp), in which the dominant
// states are judged.
using StateVectors = std::function<Matrix<Complex<double>>(Matrix<Complex<double>> const&)>;

std::vector<Mode> modes(Matrix<double> const& As, double sampleTime, StateVectors const& toStates);

}  // namespace lqr

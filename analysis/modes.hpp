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
// The dominant states. The eigenvector's components alone depend on the
// units of the states (a speed in ft/s beside an angle in rad), so a state's
// share in a mode is measured in the state's own size by the participation
// factor p_i = |v_i| |w_i|, v the right and w the left eigenvector
// (Perez-Arriaga, Verghese and Schweppe, "Selective modal analysis", IEEE
// Trans. Power Apparatus and Systems 101, 1982): scaling state i by d divides
// v_i and multiplies w_i by d, so p_i does not change. The shares p_i /
// sum p_j add up to one; the dominant states are those with a share of at
// least dominanceFraction of the largest, in descending order. Where the
// left eigenvector is not defined (the eigenvalue is defective, as the
// double zero of a double integrator, and the matrix of eigenvectors is
// singular or its inverse's row exceeds 1e8) the shares are those of |v_i|,
// in the states' own units, and the mode says so (byParticipation false).
//
// Throws MatrixException for a non-square or non-finite A and
// for a negative or non-finite sample time.
#pragma once

#include <cstdint>
#include <vector>

#include "matrix/matrix.hpp"

namespace lqr {

// A state is dominant in a mode when its share is at least this fraction of
// the largest share.
inline constexpr double dominanceFraction = 0.25;

struct StateShare {
    std::uint32_t state;
    double share;
};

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

}  // namespace lqr

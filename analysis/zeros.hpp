// The finite zeros of a scalar loop, and of each input's loop of a loop at
// the plant input:
//
//   scalarZeros(G)          the finite zeros of a single-input, single-output
//                           G = (A, b, c, d)
//   loopZeros(L, i)         those of L_i = singleInputLoop(L, i), the loop
//                           broken at input i with the other loops closed
//
// The finite zeros of G are the finite generalised eigenvalues of its system
// pencil [[A, b], [c, d]] - lambda [[I, 0], [0, 0]]: the invariant zeros, s
// values for a continuous loop, z values for a discrete one. They are found
// by the reduction of Emami-Naeini and Van Dooren ("Computation of zeros of
// linear multivariable systems", Automatica 18, 1982) for one input and one
// output, orthogonal but for its last step:
//  - the system is scaled by powers of two alone (exactly, and no zero
//    moves): its states balanced (analysis_detail::balanceSystem), A and b
//    divided by a power of two near ||A||_F (the zeros are scaled back), its
//    output scaled so that ||b|| ||c|| is about ||A||^2, its states balanced
//    again; the decisions below do not depend on the units of the states,
//    the input or the output;
//  - its relative degree r from the Markov parameters m_q = c A^q b, each
//    against (n + 1) times the first-order bound of its rounding,
//    eps (||c A^q|| ||b|| + ||c|| ||A^q b|| + ||A|| sum_{p<q} ||c A^p|| ||A^(q-1-p) b||):
//    r = 0 when d exceeds (n + 1) eps ||[[A, b], [c, d]]||_F, else q + 1
//    for the first m_q above its bound; none above it for q < n: G is zero
//    to rounding;
//  - r times, a Householder reflector H on the states takes c to
//    gamma e_k^T, and the pencil's last row [0 .. 0 gamma, 0] removes its
//    last state's column: the zeros are those of the system (A11, b1, a21,
//    b2) of order k - 1, its d the last entry of H b, its c the last row of
//    H A H. Each step is one zero at infinity;
//  - at the order k left, after one more reflector, d is nonzero and the
//    pencil has the k finite eigenvalues of A - (gamma / d) b e_k^T, which
//    only changes A's last column: the eigenvalues of that matrix by the
//    project's solver (eigenvaluesOf, matrix/eigen_decomposition.hpp:
//    balanced, Hessenberg, Francis).
// One path for both: a loop with d != 0 has its n zeros eig(A - b c / d)
// from the last step alone, after the one reflector. The decisions are made
// on the Markov parameters, not on the reduction's d at each step, which is
// m_q over the product of the gammas so far: its rounding grows with
// ||A|| / gamma a step (tenfold a step on a loop of relative degree 8 in a
// rotated basis), where each m_q has a bound of its own size.
// Every operation is a basic one, a square root, hypot or a power of two, so
// the zeros have the same bits wherever IEEE arithmetic and hypot do.
//
// The zeros of the realisation: a pole cancelled by a zero (a state that b
// does not reach or c does not see, an uncontrollable or unobservable mode)
// is a zero of the pencil and is reported, beside the same pole of the loop.
// A loop with no finite zero (relative degree n) gives none, and so does a
// loop that is zero to rounding (b or c zero), whose pencil loses rank at
// every lambda. The zeros come sorted by magnitude, then by real part, a
// complex pair's member of positive imaginary part first.
//
// About 4 n^3 operations for the Markov parameters, 4 k^2 a step of the
// reduction and 10 k^3 for the eigenvalues of the last order k. Throws what
// checkLoop throws, MatrixException when G has more than one input, and the
// eigen solver's text when its iteration does not converge.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/loop.hpp"

namespace lqr {

std::vector<Complex<double>> scalarZeros(LoopRealisation const& G);

std::vector<Complex<double>> loopZeros(LoopRealisation const& L, std::uint32_t input);

}  // namespace lqr

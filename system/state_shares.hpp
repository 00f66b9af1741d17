// The states that dominate a mode, one rule for the modes of a loop
// (analysis/modes.hpp) and the modes an estimator's measurements do not see
// (design/estimator.hpp):
//
//   participationWeights(v, w)   p_i = |v_i| |w_i|, or |v_i| for a defective
//                                mode (weights up to a common factor)
//   dominantStates(weights)      the states with a share of at least
//                                dominanceFraction of the largest, largest first
//
// A state's share in a mode is measured in the state's own size by its
// participation factor p_i = |v_i| |w_i|, v a right and w a left
// eigenvector of the mode (Perez-Arriaga, Verghese and Schweppe, "Selective
// modal analysis", IEEE Trans. Power Apparatus and Systems 101, 1982):
// scaling state i by d multiplies v_i and divides w_i by d, so p_i, and with
// it the states named, does not depend on the units of the states. Where the
// left eigenvector is not defined (a defective eigenvalue, as the double
// zero of a double integrator: the caller gives none, or |w^H v| is below
// sum |v_i| |w_i| / defectiveLimit, a test that the units do not change
// either) the weights are |v_i|, in the states' own units.
//
// The shares add up to one. They are ordered by their values rounded to a
// millionth of the largest, ties in the order of the states: entries equal in
// exact arithmetic (the two states of a rotation) keep their order whatever
// their rounding.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "matrix/matrix.hpp"

namespace lqr {

// A state is dominant in a mode when its share is at least this fraction of
// the largest share.
inline constexpr double dominanceFraction = 0.25;

// The condition beyond which a mode counts as defective: sum |v_i| |w_i| /
// |w^H v| here, ||v|| ||w|| / |w^H v| in the balanced states in
// analysis/modes.cpp.
inline constexpr double defectiveLimit = 1e8;

struct StateShare {
    std::uint32_t state;
    double share;
};

// The participation weights of the mode with right eigenvector v and left
// eigenvector w (nothing when no left eigenvector is known), or |v_i| where
// the mode is defective; byParticipation says which.
struct ModeWeights {
    std::vector<double> weights;
    bool byParticipation;
};

ModeWeights participationWeights(std::vector<Complex<double>> const& right,
                                 std::optional<std::vector<Complex<double>>> const& left);

std::vector<StateShare> dominantStates(std::vector<double> const& weights);

}  // namespace lqr

// A scalar loop's frequency response for its plots, on the loop's shared
// form (analysis/loop_form.hpp):
//
//   loopResponse(form, i, w)          L_i at each frequency of w (rad/s)
//   loopPoleFrequencies(form, i)      |s| of each pole s of L_i
//
// L_i = T_i / (1 - T_i) costs a quasi-triangular solve a point, 2 n^2
// operations, where a Hessenberg form of L_i's own matrix costs an
// elimination and a reduction of its own. The poles of L_i are the zeros of
// S_ii = E_ii - c (s I - T)^-1 b, the eigenvalues of T + b c / E_ii, and
// are taken without eigenvectors; a discrete loop's pole z gives
// s = ln(z) / T (z = 0: +inf).
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/loop_form.hpp"

namespace lqr {

std::vector<Complex<double>> loopResponse(LoopForm const& form, std::uint32_t input,
                                          std::vector<double> const& frequencies);

std::vector<double> loopPoleFrequencies(LoopForm const& form, std::uint32_t input);

}  // namespace lqr

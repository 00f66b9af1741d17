// A scalar loop's frequency response for its plots:
//
//   loopResponse(form, Li, i, w)      L_i at each frequency of w (rad/s)
//   loopPoleFrequencies(Li)           |s| of each pole s of L_i
//
// Li is singleInputLoop(L, i) of the loop L whose shared form is form
// (analysis/loop_form.hpp). A point costs a quasi-triangular solve on the
// form, L_i = T_i / (1 - T_i), 2 n^2 operations, where a Hessenberg form of
// L_i's own matrix costs a reduction of its own. Where |L_i| exceeds 1e4
// (near a pole of L_i: an integrator at low frequencies), 1 - T_i = S_ii has
// lost four digits or more to cancellation, and those points are taken on
// L_i's own realisation (analysis/frequency_response.hpp), reduced only for
// the inputs that have such points. The poles of L_i are the eigenvalues of
// its matrix alone, without eigenvectors (the balanced real Schur form of
// eigenvaluesOf, which keeps a structural zero pole exactly zero); a
// discrete loop's pole z gives s = ln(z) / T (z = 0: +inf).
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/loop_form.hpp"

namespace lqr {

std::vector<Complex<double>> loopResponse(LoopForm const& form, LoopRealisation const& Li,
                                          std::uint32_t input,
                                          std::vector<double> const& frequencies);

std::vector<double> loopPoleFrequencies(LoopRealisation const& Li);

}  // namespace lqr

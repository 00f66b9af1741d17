// The sections of a tracking result (app/pipeline/tracking_step.hpp) in the text and
// JSON reports, after the regulator's: nothing without [tracking].
//
// Text, at the end of the report:
//
//   tracking:reference gain                  (or tracking:integral action)
//   reference:{...}                          the targets, p x 1
//   Nbar:{...}                               (or Kx:{...} and Ki:{...})
//   poles:{...}                              the tracking loop's poles
//   verification: ...                        the design's figures in words
//   output,rise_time,settling_time,threshold,overshoot_percent,
//     undershoot_percent,peak,peak_time,steady_state,steady_state_error
//   <output>,...                             one line per output; a measure
//                                            that does not exist is "none"
//   output,criterion,limit,value,verdict     with [tracking.criteria]: one
//   <output>,rise_time,2,1.6,met             line per output and criterion,
//                                            "met" or "not met"
//
// JSON: "tracking" (reference, integral, Nbar and the steady-state gain or
// Qi, Kx, Ki and the augmented P, the poles, the verification, the names of
// the response's extra columns) and "step_info" (one object per output, with
// its criteria), before "response".
#pragma once

#include <ostream>

#include "app/pipeline/design_result.hpp"
#include "app/reports/report_sections.hpp"

namespace lqr::app {

void writeTrackingText(std::ostream& os, DesignResult const& result);
void writeStepInfoText(std::ostream& os, DesignResult const& result);

void addTracking(Json& json, DesignResult const& result);
void addStepInfo(Json& json, DesignResult const& result);

}  // namespace lqr::app

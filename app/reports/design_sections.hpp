// The report sections of discrete time and the general cost (app/reports/report_sections.hpp):
//
//  - the regulator of a discrete design, in place of the continuous one: "P:" and "F:"
//    in the text report (there is no Hamiltonian), and in the JSON P, F, the
//    closed-loop poles as z ("closed_loop_poles") and as ln(z)/T
//    ("closed_loop_poles_s"), the verification's figures;
//  - the design section, at the end of the text report and as the JSON key "design",
//    for a file that uses D, dt, N or [design] (others give the bytes they always
//    gave): the design's time, sample time, cost, method and cross weight; for a
//    continuous plant designed in discrete time the discretised A and B (and the
//    sampled weights); the poles as z and s; whether the sample time is long against
//    the fastest closed-loop pole.
#pragma once

#include <ostream>

#include "app/reports/report_sections.hpp"

namespace lqr::app {

void writeDiscreteRegulatorText(std::ostream& os, DiscreteResult const& discrete);
void writeDesignText(std::ostream& os, DesignResult const& result);

// The "verification" object of a discrete design: its method and figures.
Json discreteVerificationOf(DiscreteRegulatorDesign const& design);
void addDiscreteRegulator(Json& json, DiscreteResult const& discrete);
void addDesign(Json& json, DesignResult const& result);

}  // namespace lqr::app

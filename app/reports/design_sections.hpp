// The report sections of the regulator and of the design (app/reports/
// report_sections.hpp), in the design's own sense of time:
//
//  - the regulator: in the text report the Hamiltonian's eigenvalues, "P:"
//    and "F:" of a continuous design (app/reports/regulator_text.hpp), "P:"
//    and "F:" alone of a discrete one (there is no Hamiltonian); in the JSON
//    P, F, the closed-loop poles ("closed_loop_poles", as z for a discrete
//    design, with "closed_loop_poles_s" = ln(z)/T) and the verification's
//    figures, with the Hamiltonian's eigenvalues of a continuous design;
//  - the design section, at the end of the text report and as the JSON key
//    "design", for a file that uses D, dt, N or [design] (others give the
//    bytes they always gave): the design's time, sample time, cost, method and
//    cross weight; for a continuous plant designed in discrete time the
//    discretised A and B (and the sampled weights); the poles as z and s;
//    whether the sample time is long against the fastest closed-loop pole.
#pragma once

#include <ostream>

#include "app/reports/report_sections.hpp"

namespace lqr::app {

void writeRegulatorSection(std::ostream& os, DesignResult const& result);
void writeDesignText(std::ostream& os, DesignResult const& result);

void addRegulator(Json& json, DesignResult const& result);
void addDesign(Json& json, DesignResult const& result);

}  // namespace lqr::app

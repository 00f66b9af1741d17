// The report sections of a design's analysis (app/pipeline/design_analysis.hpp): the
// loop margins and the modes, as text sections at the end of the text report
// and as the JSON keys "margins" and "modes". JSON has no infinity: an
// infinite figure is the string "inf" or "-inf", a figure that does not
// exist (the crossover of a loop that never crosses |L| = 1) is null.
#pragma once

#include <ostream>

#include "app/reports/report_sections.hpp"

namespace lqr::app {

void writeMarginsSection(std::ostream& os, DesignResult const& result);
void writeModesSection(std::ostream& os, DesignResult const& result);
void addMargins(Json& json, DesignResult const& result);
void addModes(Json& json, DesignResult const& result);

}  // namespace lqr::app

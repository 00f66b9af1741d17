// The three formats of a design file's result (app/pipeline/design_result.hpp):
//
//  - text: the layout of the built-in report for n states, m inputs and p
//    outputs: the eigen report of the Hamiltonian, "P:", "F:"
//    (app/reports/regulator_text.hpp), the time response as CSV lines under the
//    header "time,<states>,<inputs>,<outputs>" and the measures under
//    "output,overshoot,steady_state,settling_time", one line per output that
//    starts with its name. Numbers as in the built-in report (six
//    significant digits); the headers are UTF-8.
//  - json: the whole result as data, numbers as the shortest decimal that
//    reads back as the same double (the keys: docs/results.md).
//  - csv: the time response alone, its header and one line per sample,
//    numbers as in the JSON output.
//
// The text and JSON reports are lists of sections (app/reports/report_sections.hpp);
// a result the program gains adds its section to each list.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "app/design_file/design_problem.hpp"
#include "app/pipeline/design_result.hpp"

namespace lqr::app {

enum class ReportFormat { text, json, csv };

// The names of the columns after time, in column order: states, the
// estimates of an LQG run (none without one), inputs, outputs and the extra
// columns.
std::vector<std::string const*> columnNames(Names const& names);

// The column header of the response: time, then the names of the states, the
// estimates, the inputs and the outputs, separated by commas.
std::string responseHeader(Names const& names);

// Each format written to os as it is made: the text is never whole in
// memory, only the run's numbers are (the JSON document's small sections are
// built one at a time, its response streamed from the numbers). A failed
// write shows in os's state.
void writeTextReport(std::ostream& os, DesignResult const& result);
void writeJsonReport(std::ostream& os, DesignResult const& result);
void writeCsvReport(std::ostream& os, DesignResult const& result);

// The same as a string.
std::string textReport(DesignResult const& result);
std::string jsonReport(DesignResult const& result);
std::string csvReport(DesignResult const& result);

}  // namespace lqr::app

/*
 * Builds the text report by calling a fixed table of section writers, one after another, on the
 * same stream. The response and the measures are written here as CSV tables; the remaining
 * sections come from other files and share the same signature. The table's order is the report's
 * order.
 */
#include <sstream>

#include "app/reports/analysis_sections.hpp"
#include "app/reports/design_sections.hpp"
#include "app/reports/estimator_sections.hpp"
#include "app/reports/regulator_text.hpp"
#include "app/reports/report_sections.hpp"
#include "app/reports/reports.hpp"
#include "app/reports/tracking_sections.hpp"
#include "app/text/csv_line.hpp"

namespace lqr::app {

namespace {

// The header's names and the response's columns must agree in number and order, since values are
// written by position alone.
void writeResponseSection(std::ostream& os, DesignResult const& result)
{
    ClosedLoopResponse const& response = result.response;
    os << responseHeader(result.problem.names) << std::endl;
    for (std::size_t s = 0; s < response.sampleCount(); ++s) {
        CsvLine line(os);
        for (std::size_t c = 0; c < response.columnCount(); ++c) {
            line.add(response.value(s, c));
        }
        line.end();
    }
}

// The number of rows follows steadyStates; output names, and measures when there are any, are
// indexed by the same k and must be at least as long.
void writeMeasuresSection(std::ostream& os, DesignResult const& result)
{
    ClosedLoopResponse const& response = result.response;
    os << "output,overshoot,steady_state,settling_time" << std::endl;
    for (std::size_t k = 0; k < response.steadyStates.size(); ++k) {
        os << result.problem.names.outputs[k] << ",";
        if (response.measures.empty()) {
            // A run with noise: its first extreme is the noise's.
            os << "none," << response.steadyStates[k] << ",none" << std::endl;
            continue;
        }
        CsvLine line(os);
        line.add(response.measures[k].overshoot());
        line.add(response.steadyStates[k]);
        line.add(response.measures[k].settlingTime());
        line.end();
    }
}

// The sections in order; new results add theirs at the end.
constexpr TextSection textSections[] = {
    writeRegulatorSection, writeResponseSection, writeMeasuresSection,
    writeDesignText,       writeTrackingText,    writeStepInfoText,
    writeMarginsSection,   writeModesSection,    writeEstimatorSection,
};

}  // namespace

void writeTextReport(std::ostream& os, DesignResult const& result)
{
    for (TextSection const section : textSections) {
        section(os, result);
    }
}

// Holds the whole report in memory, unlike writeTextReport.
std::string textReport(DesignResult const& result)
{
    std::ostringstream os;
    writeTextReport(os, result);
    return os.str();
}

}  // namespace lqr::app

// The report of the built-in aircraft (app/built_in/aircraft_model.hpp), the program's
// whole output when it runs without a design file: the eigen report of the
// Riccati design, P, the gain F (app/reports/regulator_text.hpp) and the 30 s
// response from a pitch disturbance of -0.01 rad (app/built_in/aircraft_response.hpp),
// byte for byte tests/data/report.txt. The command line
// (app/command_line/command_line.hpp) and the page in the browser
// (web/design_module.cpp) are its callers.
#pragma once

#include <ostream>

namespace lqr::app {

// Writes the report to os, the response line by line as it is computed. The
// design is verified before anything is written (design/regulator.hpp): a
// design that fails its check throws DesignError with nothing written to os.
// Throws what the design and the run throw; the command line reports it.
void writeBuiltInReport(std::ostream& os);

}  // namespace lqr::app

// The command line of aircraft_lqr with arguments (CLI11):
//
//   aircraft_lqr [PLANT] [--format text|json|csv] [-o FILE] [--help] [--version]
//
// The program's one entry (app/command_line/main.cpp). PLANT is a design file
// (app/design_file/design_file.hpp), "-" standard input, which goes through the pipeline
// (app/pipeline/pipeline.hpp); without it the program writes the built-in aircraft's
// report (app/built_in/built_in_report.hpp), which has the text format only, written
// as it is made (after its design is verified). A design file's report is
// written as it is made once the whole run has succeeded, from the run's
// numbers (app/reports/reports.hpp). Either goes to standard output, or with -o to
// FILE by the rules of app/command_line/output_target.hpp: a regular FILE is either the
// complete result or untouched, a device or a pipe is written in place.
//
// Exit status: 0 for a verified design; 1 when the design fails (the solver
// or the verification); 2 for a usage, input or output error. An error is one
// line "aircraft_lqr: ..." on the error stream, and nothing is written to the
// output stream or to FILE. Every write is checked, help and version
// included; a broken pipe ends the program quietly by SIGPIPE.
#pragma once

#include <ostream>

#include "app/command_line/exit_status.hpp"

namespace lqr::app {

// Runs the program for its arguments (argv[0] is the program's name); the
// result goes to standard output (descriptor 1) or the -o file, the errors
// to err.
int runCommandLine(int argc, char const* const* argv, std::ostream& err);

}  // namespace lqr::app

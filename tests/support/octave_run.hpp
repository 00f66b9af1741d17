// GNU Octave with its control package as a reference outside this code: a
// script run live in a temporary folder of its own, its output returned for
// the test to read. AIRCRAFT_LQR_OCTAVE names the program (tests/CMakeLists.txt),
// empty when there is none.
//
//   OctaveRun run = runOctave(script, "name");
//   if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
//   ASSERT_EQ(run.status, 0) << run.err;     then read run.out
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "matrix/matrix.hpp"
#include "support/files.hpp"
#include "support/program_run.hpp"

namespace lqr::test {

// A matrix as Octave reads it, every double to 17 digits.
inline std::string octaveMatrix(Matrix<double> const& M)
{
    std::ostringstream text;
    text.precision(17);
    text << "[";
    for (std::uint32_t i = 0; i < M.rowCount(); ++i) {
        for (std::uint32_t j = 0; j < M.columnCount(); ++j) {
            text << M(static_cast<int>(i), static_cast<int>(j)) << " ";
        }
        text << (i + 1 < M.rowCount() ? "; " : "");
    }
    text << "]";
    return text.str();
}

struct OctaveRun {
    std::string skipped;  // why Octave was not run to the end: no Octave, no control package
    int status = -1;
    std::string out;
    std::string err;
};

// The script after `pkg load control`, as name.m in a temporary folder (a name
// that is no function of Octave's, which the script would shadow).
inline OctaveRun runOctave(std::string const& script, std::string const& name)
{
    OctaveRun run;
    std::string const octave = AIRCRAFT_LQR_OCTAVE;
    if (octave.empty()) {
        run.skipped = "no Octave";
        return run;
    }
    std::string const folder = newTemporaryFolder(name);
    if (folder.empty()) {
        run.err = "no temporary folder for " + name;
        return run;
    }
    std::ofstream(folder + "/" + name + ".m")
        << "try, pkg load control; catch, printf('no control package\\n'); exit(0); end\n"
        << script;
    ProgramResult const result = runProgram(
        octave, {"--no-gui", "--no-window-system", "-q", "--norc", name + ".m"}, "", folder);
    removeFolder(folder);
    run.status = result.status;
    run.out = result.out;
    run.err = result.err;
    if (run.out.rfind("no control package", 0) == 0) {
        run.skipped = "Octave has no control package (Debian: octave-control)";
    }
    return run;
}

}  // namespace lqr::test

// The built program end to end: its whole standard output is the golden
// report byte for byte, and it exits with status 0.
#include <cstddef>
#include <cstdio>
#include <string>

#include <sys/wait.h>

#include <gtest/gtest.h>

#include "support/golden_text.hpp"

namespace {

struct ProgramRun {
    std::string output;
    int status = -1;  // as returned by pclose
};

ProgramRun runProgram(std::string const& path)
{
    ProgramRun run;
    std::string const command = "'" + path + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        run.output.append(buffer, n);
    }
    run.status = pclose(pipe);
    return run;
}

TEST(AircraftLqr, WritesTheGoldenReportAndExitsWithZero)
{
    std::string const golden = lqr::test::fileBytes(AIRCRAFT_LQR_GOLDEN_REPORT);
    ASSERT_FALSE(golden.empty()) << "cannot read " << AIRCRAFT_LQR_GOLDEN_REPORT;

    ProgramRun const run = runProgram(AIRCRAFT_LQR_EXECUTABLE);

    ASSERT_NE(run.status, -1) << "cannot run " << AIRCRAFT_LQR_EXECUTABLE;
    ASSERT_TRUE(WIFEXITED(run.status)) << "the program ended abnormally";
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    EXPECT_TRUE(lqr::test::sameText(golden, run.output));
}

}  // namespace

// The built program end to end: its whole standard output is the golden
// report byte for byte, it writes nothing to standard error, and it exits
// with status 0; and it loads the Unicode library that checks a design
// file's names only where it checks names.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "support/golden_text.hpp"
#include "support/program_run.hpp"

namespace {

TEST(AircraftLqr, WritesTheGoldenReportAndExitsWithZero)
{
    std::string const golden = lqr::test::fileBytes(AIRCRAFT_LQR_GOLDEN_REPORT);
    ASSERT_FALSE(golden.empty()) << "cannot read " << AIRCRAFT_LQR_GOLDEN_REPORT;

    lqr::test::ProgramResult const run = lqr::test::runProgram(AIRCRAFT_LQR_EXECUTABLE, {});

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(lqr::test::sameText(golden, run.out));
}

// The dynamic loader tells every library it loads when LD_DEBUG=files
// (glibc): the built-in run must load no ICU, a design file's run must.
TEST(AircraftLqr, LoadsTheUnicodeLibraryOnlyWhereNamesAreChecked)
{
    std::string const plant =
        "[plant]\nA = [[0, 1], [0, 0]]\nB = [[0], [1]]\n"
        "[weights]\nQ = [[1, 0], [0, 1]]\nR = [[1]]\n"
        "[simulation]\nx0 = [1, 0]\nstep = 0.1\nduration = 1\n"
        "[names]\nstates = [\"p\", \"v\"]\n";
    ASSERT_EQ(::setenv("LD_DEBUG", "files", 1), 0);
    lqr::test::ProgramResult const builtIn = lqr::test::runProgram(AIRCRAFT_LQR_EXECUTABLE, {});
    lqr::test::ProgramResult const designFile =
        lqr::test::runProgram(AIRCRAFT_LQR_EXECUTABLE, {"-", "--format", "csv"}, plant);
    ::unsetenv("LD_DEBUG");
    if (builtIn.err.find("file=libc.so") == std::string::npos) {
        GTEST_SKIP() << "the dynamic loader does not tell its libraries (LD_DEBUG is glibc's)";
    }
    EXPECT_EQ(builtIn.status, 0);
    EXPECT_EQ(builtIn.err.find("libicu"), std::string::npos)
        << lqr::test::excerpt(builtIn.err, 2000);
    EXPECT_EQ(designFile.status, 0);
    EXPECT_NE(designFile.err.find("file=libicuuc.so"), std::string::npos)
        << lqr::test::excerpt(designFile.err, 2000);
}

}  // namespace

// The program with arguments, run as a subprocess: help and version, usage
// errors, every faulty design file of bad_design_file_cases.hpp with its exact
// message and nothing on standard output or in the -o file, a failed design,
// standard input, the three formats and the -o file, which is replaced whole
// or not at all.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/bad_design_file_cases.hpp"
#include "response/closed_loop_run.hpp"
#include "support/golden_text.hpp"
#include "support/program_run.hpp"

namespace {

using lqr::test::ProgramResult;

class CommandLine : public testing::Test {
protected:
    void SetUp() override
    {
        folder_ = lqr::test::newTemporaryFolder("command_line_test");
        ASSERT_FALSE(folder_.empty());
    }
    void TearDown() override { lqr::test::removeFolder(folder_); }

    // The program run in the test's folder.
    ProgramResult run(std::vector<std::string> const& args, std::string const& input = "") const
    {
        return lqr::test::runProgram(AIRCRAFT_LQR_EXECUTABLE, args, input, folder_);
    }

    void write(std::string const& name, std::string const& bytes) const
    {
        std::ofstream(folder_ + "/" + name, std::ios::binary) << bytes;
    }

    std::string read(std::string const& name) const
    {
        return lqr::test::fileBytes(folder_ + "/" + name);
    }

    bool exists(std::string const& name) const
    {
        struct stat info;
        return ::stat((folder_ + "/" + name).c_str(), &info) == 0;
    }

    // The names in the folder, sorted.
    std::vector<std::string> listing() const
    {
        std::vector<std::string> names;
        if (DIR* dir = ::opendir(folder_.c_str())) {
            while (dirent const* entry = ::readdir(dir)) {
                std::string const name = entry->d_name;
                if (name != "." && name != "..") {
                    names.push_back(name);
                }
            }
            ::closedir(dir);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string folder_;
};

std::string example(char const* name)
{
    return std::string(AIRCRAFT_LQR_EXAMPLES) + "/" + name;
}

// The status, nothing on standard output, and exactly this one line on
// standard error.
testing::AssertionResult failsWith(ProgramResult const& result, int const status,
                                   std::string const& message)
{
    std::string const line = "aircraft_lqr: " + message + "\n";
    if (result.status != status || !result.out.empty() || result.err != line) {
        return testing::AssertionFailure()
               << "status " << result.status << " (expected " << status << "), "
               << result.out.size() << " bytes on standard output, standard error \"" << result.err
               << "\" (expected \"" << line << "\")";
    }
    return testing::AssertionSuccess();
}

// The same for a faulty design file's message (lqr::test::isMessageOf).
testing::AssertionResult failsWith(ProgramResult const& result, int const status,
                                   lqr::test::BadPlant const& c)
{
    std::string const prefix = "aircraft_lqr: ";
    bool const oneLine = result.err.size() > prefix.size() + 1 &&
                         result.err.compare(0, prefix.size(), prefix) == 0 &&
                         result.err.back() == '\n';
    if (result.status != status || !result.out.empty() || !oneLine) {
        return testing::AssertionFailure()
               << "status " << result.status << " (expected " << status << "), "
               << result.out.size() << " bytes on standard output, standard error \"" << result.err
               << "\"";
    }
    return lqr::test::isMessageOf(
        c, result.err.substr(prefix.size(), result.err.size() - prefix.size() - 1));
}

TEST_F(CommandLine, HelpAndVersionGoToStandardOutputWithStatusZero)
{
    for (char const* flag : {"--help", "-h"}) {
        SCOPED_TRACE(flag);
        ProgramResult const help = run({flag});
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.err, "");
        EXPECT_NE(help.out.find("Usage: aircraft_lqr [OPTIONS] [PLANT]"), std::string::npos);
        for (char const* option : {"--format", "-o,--output", "--version", "Exit status"}) {
            EXPECT_NE(help.out.find(option), std::string::npos) << option;
        }
    }
    ProgramResult const version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "aircraft_lqr " AIRCRAFT_LQR_VERSION "\n");
    EXPECT_EQ(version.err, "");
}

TEST_F(CommandLine, UsageErrorsGiveOneLineAndStatusTwo)
{
    write("plant.toml", lqr::test::validPlant);
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    Case const cases[] = {
        {{"--bogus"}, "The following argument was not expected: --bogus (see aircraft_lqr --help)"},
        {{"plant.toml", "other.toml"},
         "The following argument was not expected: other.toml (see aircraft_lqr --help)"},
        {{"plant.toml", "--format", "xml"},
         "--format: xml not in {text,json,csv} (see aircraft_lqr --help)"},
        {{"plant.toml", "-o"}, "--output: 1 required FILE missing (see aircraft_lqr --help)"},
        {{"--format", "json", "-o", "result.json"},
         "--format json needs a PLANT file; without one the program writes the built-in "
         "aircraft's text report"},
        {{"--format", "csv"},
         "--format csv needs a PLANT file; without one the program writes the built-in "
         "aircraft's text report"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        EXPECT_TRUE(failsWith(run(c.args), 2, c.message));
    }
    EXPECT_EQ(listing(), std::vector<std::string>{"plant.toml"});
}

TEST_F(CommandLine, EveryFaultyPlantFileGivesItsMessageAndNothingElse)
{
    write("result.txt", "the result of an earlier run\n");
    for (lqr::test::BadPlant const& c : lqr::test::badPlants()) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.text.empty()) << "the fixture's edit did not apply";
        if (c.text.empty()) {
            continue;
        }
        write("bad.toml", c.text);
        EXPECT_TRUE(failsWith(run({"bad.toml"}), 2, c));
        EXPECT_TRUE(failsWith(run({"bad.toml", "--format", "json", "-o", "new.json"}), 2, c));
        EXPECT_TRUE(failsWith(run({"bad.toml", "-o", "result.txt"}), 2, c));
    }
    // No -o file was made or changed, and no temporary file is left.
    EXPECT_EQ(listing(), (std::vector<std::string>{"bad.toml", "result.txt"}));
    EXPECT_TRUE(lqr::test::sameText("the result of an earlier run\n", read("result.txt")));
}

TEST_F(CommandLine, MissingAndUnreadablePlantFiles)
{
    EXPECT_TRUE(failsWith(run({"missing.toml"}), 2,
                          "missing.toml: cannot open the design file: No such file or directory"));
    EXPECT_TRUE(failsWith(run({"."}), 2, ".: cannot read the design file: Is a directory"));
}

TEST_F(CommandLine, FailedDesignGivesStatusOneAndNothingElse)
{
    // x' = x with no input: no feedback can stabilise it.
    write("unstable.toml",
          "[plant]\nA = [[1.0]]\nB = [[0.0]]\n[weights]\nQ = [[1.0]]\nR = [[1.0]]\n"
          "[simulation]\nx0 = [1.0]\nstep = 0.1\nduration = 1.0\n");
    write("result.txt", "the result of an earlier run\n");
    ProgramResult const result = run({"unstable.toml", "-o", "result.txt"});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(lqr::test::sameText("", result.out));
    std::string const prefix = "aircraft_lqr: unstable.toml: ";
    EXPECT_EQ(result.err.substr(0, prefix.size()), prefix);
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1);
    EXPECT_EQ(result.err.back(), '\n');
    EXPECT_TRUE(lqr::test::sameText("the result of an earlier run\n", read("result.txt")));
    EXPECT_EQ(listing(), (std::vector<std::string>{"result.txt", "unstable.toml"}));
}

// A run the program cannot trust ends like a failed design: status 1, the
// reason, nothing written: numbers beyond the range of doubles. A fast loop
// is no such run: the run is exact at any step.
TEST_F(CommandLine, RunsThatWouldNotBeFiniteGiveStatusOneAndNothingElse)
{
    std::string const doubleIntegrator =
        "[plant]\nA = [[0, 1], [0, 0]]\nB = [[0], [1]]\nC = [[1, 0]]\n"
        "[weights]\nQ = [[1, 0], [0, 0]]\nR = [[1]]\n"
        "[simulation]\nx0 = [1.0, 0.0]\nstep = 0.01\nduration = 10.0\n";
    struct Case {
        char const* name;
        std::string plant;
        std::string message;
    };
    Case const cases[] = {
        {"huge initial state",
         lqr::test::edited(doubleIntegrator, "x0 = [1.0, 0.0]", "x0 = [1e308, 1e308]"),
         "the response is not finite at t = 0.01 s"},
    };
    write("result.json", "the result of an earlier run\n");
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.plant.empty()) << "the fixture's edit did not apply";
        write("plant.toml", c.plant);
        for (char const* format : {"text", "json", "csv"}) {
            ProgramResult const result =
                run({"plant.toml", "--format", format, "-o", "result.json"});
            EXPECT_EQ(result.status, 1);
            EXPECT_TRUE(lqr::test::sameText("", result.out));
            std::string const prefix = "aircraft_lqr: plant.toml: " + c.message;
            EXPECT_EQ(result.err.substr(0, prefix.size()), prefix) << result.err;
            EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1);
        }
        EXPECT_TRUE(run({"plant.toml"}).out.empty());
    }
    EXPECT_TRUE(lqr::test::sameText("the result of an earlier run\n", read("result.json")));
    EXPECT_EQ(listing(), (std::vector<std::string>{"plant.toml", "result.json"}));
}

TEST_F(CommandLine, PlantFileFromStandardInput)
{
    write("plant.toml", lqr::test::validPlant);
    ProgramResult const fromFile = run({"plant.toml", "--format", "csv"});
    ProgramResult const fromInput = run({"-", "--format", "csv"}, lqr::test::validPlant);
    EXPECT_EQ(fromInput.status, 0);
    EXPECT_EQ(fromInput.err, "");
    EXPECT_TRUE(lqr::test::sameText(fromFile.out, fromInput.out));
    EXPECT_FALSE(fromInput.out.empty());

    EXPECT_TRUE(
        failsWith(run({"-"}, lqr::test::edited("R = [[1.0]]", "R = [[-1.0]]")), 2,
                  "<stdin>:8:5: R is not positive definite: its smallest eigenvalue is -1"));
}

TEST_F(CommandLine, ThreeFormatsOfOnePlant)
{
    std::string const plant = example("dc_motor_speed.toml");

    ProgramResult const text = run({plant});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.err, "");
    std::vector<std::string> const lines = lqr::test::linesOf(text.out);
    EXPECT_EQ(lines[0], "eigen-values:{");
    auto const header = std::find(lines.begin(), lines.end(), "time,ω,i,V,speed");
    ASSERT_NE(header, lines.end());
    // The measures, then the margins and the modes.
    auto const measures =
        std::find(header, lines.end(), "output,overshoot,steady_state,settling_time");
    ASSERT_GT(lines.end() - measures, 2);
    EXPECT_EQ((measures + 1)->substr(0, 6), "speed,");
    EXPECT_EQ(*(measures + 2), "margins");
    std::size_t const samples = static_cast<std::size_t>(measures - header) - 1;
    // 0.001 to 2.99999999999978 by the running sum.
    EXPECT_EQ(samples, lqr::closedLoopSampleCount(0.001, 3.0, 10'000));

    ProgramResult const json = run({plant, "--format", "json"});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.err, "");
    nlohmann::ordered_json const data = nlohmann::ordered_json::parse(json.out);
    EXPECT_EQ(data["verification"]["stable"], true);
    EXPECT_EQ(data["response"]["speed"].size(), samples);

    ProgramResult const csv = run({plant, "--format", "csv"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    EXPECT_EQ(csv.err, "");
    std::vector<std::string> const rows = lqr::test::linesOf(csv.out);
    ASSERT_EQ(rows.size(), 1 + samples + 1);
    EXPECT_EQ(rows[0], "time,ω,i,V,speed");
    // The CSV numbers are the JSON numbers, column by column.
    for (std::size_t s = 0; s < samples; ++s) {
        std::istringstream fields(rows[1 + s]);
        std::string field;
        for (char const* column : {"time", "ω", "i", "V", "speed"}) {
            std::getline(fields, field, ',');
            ASSERT_EQ(std::strtod(field.c_str(), nullptr),
                      data["response"][column][s].get<double>())
                << "line " << s + 2 << ", " << column;
        }
    }
}

TEST_F(CommandLine, OutputFileIsReplacedWholeWhenTheRunSucceeds)
{
    std::string const plant = example("dc_motor_speed.toml");
    write("result.json", "old\n");
    ProgramResult const toFile = run({plant, "--format", "json", "-o", "result.json"});
    EXPECT_EQ(toFile.status, 0);
    EXPECT_TRUE(lqr::test::sameText("", toFile.out));
    EXPECT_EQ(toFile.err, "");
    EXPECT_TRUE(lqr::test::sameText(run({plant, "--format", "json"}).out, read("result.json")));
    EXPECT_EQ(listing(), std::vector<std::string>{"result.json"});

    // A new file gets the permissions of a file the shell would create.
    ::umask(022);
    EXPECT_EQ(run({plant, "-o", "new.txt"}).status, 0);
    struct stat info;
    ASSERT_EQ(::stat((folder_ + "/new.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);

    // "-" is standard output.
    EXPECT_TRUE(lqr::test::sameText(run({plant, "--format", "csv"}).out,
                                    run({plant, "--format", "csv", "-o", "-"}).out));

    EXPECT_TRUE(failsWith(run({plant, "-o", "no/such/folder/result.txt"}), 2,
                          "cannot write no/such/folder/result.txt: No such file or directory"));
    ASSERT_EQ(::mkdir((folder_ + "/folder").c_str(), 0755), 0);
    for (char const* folder : {".", "folder", "folder/"}) {
        EXPECT_TRUE(failsWith(run({plant, "-o", folder}), 2,
                              std::string("cannot write ") + folder + ": Is a directory"));
    }
    EXPECT_EQ(listing(), (std::vector<std::string>{"folder", "new.txt", "result.json"}));
}

TEST_F(CommandLine, BuiltInReportThroughTheOptions)
{
    std::string const golden = lqr::test::fileBytes(AIRCRAFT_LQR_GOLDEN_REPORT);
    ProgramResult const text = run({"--format", "text"});
    EXPECT_EQ(text.status, 0);
    EXPECT_TRUE(lqr::test::sameText(golden, text.out));
    ProgramResult const toFile = run({"-o", "report.txt"});
    EXPECT_EQ(toFile.status, 0);
    EXPECT_TRUE(lqr::test::sameText("", toFile.out));
    EXPECT_TRUE(lqr::test::sameText(golden, read("report.txt")));
}

}  // namespace

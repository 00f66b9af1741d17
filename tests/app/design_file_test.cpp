// The design file reader as a library: every faulty file of bad_design_file_cases.hpp
// gives its exact message; numbers are read exactly; the aircraft example
// gives the built-in model's matrices bit for bit; the limits are inclusive;
// names default as documented; unreadable and oversized files are refused.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "app/bad_design_file_cases.hpp"
#include "app/built_in/aircraft_model.hpp"
#include "app/design_file/design_file.hpp"
#include "app/design_file/document_size.hpp"
#include "app/design_file/run_limits.hpp"
#include "matrix/matrix.hpp"
#include "response/closed_loop_run.hpp"
#include "support/files.hpp"
#include "support/matrix_test_support.hpp"
#include "support/thrown_text.hpp"

namespace {

using lqr::Matrix;
using lqr::app::DesignFileError;
using lqr::app::DesignProblem;
using lqr::app::parseDesignFile;
using lqr::test::elementsOf;
using lqr::test::thrownText;

// The message of the DesignFileError that parsing text throws, or a marker.
std::string errorOf(std::string const& text)
{
    return thrownText<DesignFileError>([&] { parseDesignFile(text, "bad.toml"); });
}

TEST(PlantFile, EveryFaultyFileGetsItsExactMessage)
{
    for (lqr::test::BadPlant const& c : lqr::test::badPlants()) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.text.empty()) << "the fixture's edit did not apply";
        if (c.text.empty()) {
            continue;
        }
        std::string const message = errorOf(c.text);
        EXPECT_TRUE(lqr::test::isMessageOf(c, message));
        EXPECT_EQ(message.find('\n'), std::string::npos) << "a message is one line";
    }
}

TEST(PlantFile, ValidFileGivesItsMatricesTheFormedQAndDefaultNames)
{
    DesignProblem const plant = parseDesignFile(lqr::test::validPlant, "valid.toml");
    EXPECT_EQ(elementsOf(plant.A), (std::vector<double>{-10.0, 1.0, -0.02, -2.0}));
    EXPECT_EQ(plant.A.rowCount(), 2u);
    EXPECT_EQ(elementsOf(plant.B), (std::vector<double>{0.0, 2.0}));
    EXPECT_EQ(plant.B.columnCount(), 1u);
    EXPECT_EQ(elementsOf(plant.C), (std::vector<double>{1.0, 0.0}));
    EXPECT_EQ(elementsOf(plant.Qy), (std::vector<double>{100.0}));
    // Q = (C^T Qy) C.
    EXPECT_EQ(elementsOf(plant.Q), (std::vector<double>{100.0, 0.0, 0.0, 0.0}));
    EXPECT_EQ(elementsOf(plant.R), (std::vector<double>{1.0}));
    EXPECT_EQ(elementsOf(plant.x0), (std::vector<double>{1.0, 0.0}));
    EXPECT_EQ(plant.x0.columnCount(), 1u);
    EXPECT_EQ(plant.step, 0.01);
    EXPECT_EQ(plant.duration, 1.0);
    EXPECT_EQ(plant.sampleCount, lqr::closedLoopSampleCount(0.01, 1.0, 1000));
    EXPECT_EQ(plant.names.states, (std::vector<std::string>{"x1", "x2"}));
    EXPECT_EQ(plant.names.inputs, (std::vector<std::string>{"u1"}));
    EXPECT_EQ(plant.names.outputs, (std::vector<std::string>{"y1"}));
}

TEST(PlantFile, StateWeightWithoutOutputsAndNamesOfTheFile)
{
    // The input's name is a multi-line string whose line-ending backslash is
    // followed by a non-ASCII letter, where toml++ 3.3.0 reached undefined
    // behaviour (app/design_file/toml.hpp).
    std::string const text =
        lqr::test::edited(lqr::test::edited("C = [[1.0, 0.0]]\n", ""), "Qy = [[100.0]]",
                          "Q = [[2, 1], [1, 2]]") +
        "[names]\nstates = [\"ω\", \"i\"]\ninputs = [\"\"\"\\\n    Ω (ohm)\"\"\"]\noutputs = []\n";
    DesignProblem const plant = parseDesignFile(text, "q.toml");
    EXPECT_EQ(plant.C.rowCount(), 0u);
    EXPECT_EQ(plant.C.columnCount(), 2u);
    EXPECT_EQ(plant.Qy.rowCount(), 0u);
    EXPECT_EQ(elementsOf(plant.Q), (std::vector<double>{2, 1, 1, 2}));
    EXPECT_EQ(plant.names.states, (std::vector<std::string>{"ω", "i"}));
    EXPECT_EQ(plant.names.inputs, (std::vector<std::string>{"Ω (ohm)"}));
    EXPECT_TRUE(plant.names.outputs.empty());
}

TEST(PlantFile, NamesAreKeptAsWrittenWithFormulaSignsAndMarksInsideThem)
{
    // Only a formula sign at the start is refused; a decomposed letter is
    // kept decomposed (names are compared in NFC, not rewritten).
    struct Case {
        char const* toml;
        char const* name;
    };
    Case const cases[] = {
        {"a-b", "a-b"},          {"x=1+y@2", "x=1+y@2"}, {"e\\u0301", "e\xcc\x81"},
        {"\\u00e9", "\xc3\xa9"}, {"速度", "速度"},       {"δ_e (rad)", "δ_e (rad)"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const text =
            lqr::test::validPlant + "[names]\noutputs = [\"" + c.toml + "\"]\n";
        EXPECT_EQ(parseDesignFile(text, "names.toml").names.outputs,
                  (std::vector<std::string>{c.name}));
    }
}

TEST(PlantFile, NumbersAreReadCorrectlyRounded)
{
    struct Case {
        char const* text;
        double value;
    };
    Case const cases[] = {
        {"0.1", 0.1},
        {"-0.0012048192771084338", -1.0 / 830.0},  // 17 digits: the double nearest -1/830
        {"830", 830.0},                            // a TOML integer
        {"1_000", 1000.0},                         // with a digit separator
        {"0x10", 16.0},                            // a hexadecimal integer
        {"9007199254740993", 9007199254740992.0},  // 2^53 + 1, to the even neighbour
        {"1.7976931348623157e308", std::numeric_limits<double>::max()},
        {"2.2250738585072014e-308", std::numeric_limits<double>::min()},
        {"5e-324", std::numeric_limits<double>::denorm_min()},
        {"1e-400", 0.0},  // below half the smallest subnormal: rounds to zero
        {"-0.0", -0.0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        std::string const text = lqr::test::edited(
            "[[-10.0, 1.0], [-0.02, -2.0]]", std::string("[[-10.0, 1.0], [") + c.text + ", -2.0]]");
        DesignProblem const plant = parseDesignFile(text, "n.toml");
        double const read = plant.A(1, 0);
        EXPECT_EQ(read, c.value);
        EXPECT_EQ(std::signbit(read), std::signbit(c.value));
    }
}

std::string examplePath(char const* name)
{
    return std::string(AIRCRAFT_LQR_EXAMPLES) + "/" + name;
}

TEST(PlantFile, AircraftExampleHoldsTheBuiltInModelBitForBit)
{
    DesignProblem const plant = lqr::app::readDesignFile(examplePath("aircraft_longitudinal.toml"));
    Matrix<double> const C = lqr::aircraft::outputMatrix();
    Matrix<double> const Qy = lqr::aircraft::outputWeight();
    EXPECT_EQ(elementsOf(plant.A), elementsOf(lqr::aircraft::systemMatrix()));
    EXPECT_EQ(elementsOf(plant.B), elementsOf(lqr::aircraft::inputMatrix()));
    EXPECT_EQ(elementsOf(plant.C), elementsOf(C));
    EXPECT_EQ(elementsOf(plant.Qy), elementsOf(Qy));
    EXPECT_EQ(elementsOf(plant.Q), elementsOf(lqr::aircraft::stateWeight(C, Qy)));
    EXPECT_EQ(elementsOf(plant.R), elementsOf(lqr::aircraft::inputWeight()));
    EXPECT_EQ(elementsOf(plant.x0), elementsOf(lqr::aircraft::initialState()));
    EXPECT_EQ(plant.step, 0.01);
    EXPECT_EQ(plant.duration, 30.0);
    EXPECT_EQ(plant.sampleCount, 2999u);
    EXPECT_EQ(plant.names.states, (std::vector<std::string>{"u", "w", "θ", "q"}));
    EXPECT_EQ(plant.names.inputs, (std::vector<std::string>{"δe"}));
    EXPECT_EQ(plant.names.outputs, (std::vector<std::string>{"γ"}));
}

TEST(PlantFile, LimitsAreInclusive)
{
    // The largest plant.
    DesignProblem const largest =
        parseDesignFile(lqr::test::plantOfOrder(lqr::app::maxStates), "n.toml");
    EXPECT_EQ(largest.A.rowCount(), lqr::app::maxStates);

    // The most products: 200000000 / (256 (256 + 1)) = 3039 steps of it.
    DesignProblem const largestLongest =
        parseDesignFile(lqr::test::plantOfOrder(lqr::app::maxStates, "1", "3039.5"), "n.toml");
    EXPECT_EQ(largestLongest.sampleCount, 3039u);

    // The most steps: 1, 2, ..., 1000000 below 1000000.5.
    DesignProblem const longest = parseDesignFile(
        lqr::test::edited("step = 0.01\nduration = 1.0", "step = 1\nduration = 1000000.5"),
        "n.toml");
    EXPECT_EQ(longest.sampleCount, lqr::app::maxSteps);
}

TEST(PlantFile, FileTooLargeIsRefusedUnparsed)
{
    std::string const huge(lqr::app::maxFileBytes + 1, ' ');
    EXPECT_EQ(errorOf(huge),
              "bad.toml: the design file is larger than the limit of 16777216 bytes");
    // The largest file is read; this one holds only blanks, so it fails for
    // its content.
    EXPECT_EQ(errorOf(huge.substr(1)), "bad.toml: the table [plant] is missing");
}

// A file within the byte limit may still hold millions of numbers, each a
// node of the TOML document: they are counted in the text first, and a file
// of more than a valid file can hold is refused before the document is
// built, at the place where the count passes the limit.
TEST(PlantFile, DocumentOfMoreNodesThanAValidFileIsRefusedUnparsed)
{
    std::size_t const limit = lqr::app::maxDocumentNodes;
    auto repeated = [](std::string const& piece, std::size_t const count) {
        std::string text;
        text.reserve(piece.size() * count);
        for (std::size_t k = 0; k < count; ++k) {
            text += piece;
        }
        return text;
    };
    std::string const refusal =
        ": the design file holds more than 1048576 values, keys and arrays, more than a file "
        "within the limits needs (256 states, inputs and outputs): it is refused before it is "
        "read";
    // "x = [0,0,...": "=" and "[" count 3, then each comma 1; the comma that
    // passes the limit is number limit - 2, at column 5 + 2 (limit - 2).
    EXPECT_EQ(errorOf(std::string("x = [0") + repeated(",0", limit) + "]\n"),
              std::string("bad.toml:1:") + std::to_string(2 * limit + 1) + refusal);
    // A dotted key makes a table of each part.
    EXPECT_EQ(errorOf(std::string("[plant]\nt") + repeated(".t", limit) + " = 1\n"),
              std::string("bad.toml:2:") + std::to_string(2 * limit - 2) + refusal);
    // Commas in comments and strings make no nodes: these files are read.
    EXPECT_EQ(errorOf(lqr::test::validPlant + "# " + repeated(",", limit + 1) + "\n"),
              "(nothing thrown)");
    EXPECT_EQ(
        errorOf(std::string("x = \"") + repeated(",", limit + 1) + "\"\n" + lqr::test::validPlant),
        "bad.toml:1:1: unknown key \"x\" at the top level; expected plant, weights, design, "
        "tracking, simulation, names or estimator");

    // The largest file within the limits: 13 matrices of 256 x 256, numbers
    // of 17 digits, under its keys and tables, is below the count.
    std::string const row = std::string("[") + repeated("0.12345678901234567, ", 255) + "1.0],\n";
    std::string const matrix = std::string("[\n") + repeated(row, 256) + "]\n";
    std::string largest;
    for (char const* key : {"[plant]\nA", "B", "C", "D", "[weights]\nQ", "R", "N", "[tracking]\nQi",
                            "[estimator]\nmeasured", "G", "Qn", "Rn", "Nn"}) {
        largest += std::string(key) + " = " + matrix;
    }
    EXPECT_EQ(lqr::app::whereNodesExceed(largest, limit), std::nullopt);
    EXPECT_NE(lqr::app::whereNodesExceed(largest, limit * 4 / 5), std::nullopt)
        << "the limit leaves more than a fifth of room";
}

class PlantFileOnDisk : public testing::Test {
protected:
    void SetUp() override
    {
        folder_ = lqr::test::newTemporaryFolder("design_file_test");
        ASSERT_FALSE(folder_.empty());
    }
    void TearDown() override { lqr::test::removeFolder(folder_); }

    std::string write(char const* name, std::string const& bytes)
    {
        std::string const path = folder_ + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::string errorOfFile(std::string const& path)
    {
        return thrownText<DesignFileError>([&] { lqr::app::readDesignFile(path); });
    }

    std::string folder_;
};

TEST_F(PlantFileOnDisk, MissingUnreadableAndOversizedFilesAreRefused)
{
    std::string const missing = folder_ + "/missing.toml";
    EXPECT_EQ(errorOfFile(missing),
              missing + ": cannot open the design file: No such file or directory");
    EXPECT_EQ(errorOfFile(folder_), folder_ + ": cannot read the design file: Is a directory");
    std::string const huge = write("huge.toml", std::string(lqr::app::maxFileBytes + 1, '#'));
    EXPECT_EQ(errorOfFile(huge),
              huge + ": the design file is larger than the limit of 16777216 bytes");
}

TEST_F(PlantFileOnDisk, FileIsReadAndNamedInItsMessages)
{
    std::string const good = write("good.toml", lqr::test::validPlant);
    EXPECT_EQ(lqr::app::readDesignFile(good).A.rowCount(), 2u);
    std::string const bad = write("bad.toml", lqr::test::edited("R = [[1.0]]", "R = [[-1.0]]"));
    EXPECT_EQ(errorOfFile(bad),
              bad + ":8:5: R is not positive definite: its smallest eigenvalue is -1");
}

}  // namespace

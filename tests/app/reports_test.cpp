// The three formats of a plant's result, on a plant with two inputs and two
// outputs (the lateral Boeing 747 example): the text report's sections and
// headers, the JSON keys and values bit for bit with the shortest digits, and
// the CSV lines bit for bit.
#include <charconv>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/design_file/design_file.hpp"
#include "app/pipeline/pipeline.hpp"
#include "app/reports/regulator_text.hpp"
#include "app/reports/reports.hpp"
#include "design/regulator.hpp"
#include "design/riccati.hpp"
#include "matrix/matrix.hpp"
#include "support/golden_text.hpp"

namespace {

using lqr::app::DesignResult;
using Json = nlohmann::ordered_json;

DesignResult const& lateralResult()
{
    static DesignResult const result = lqr::app::designAndRun(
        lqr::app::readDesignFile(std::string(AIRCRAFT_LQR_EXAMPLES) + "/boeing747_lateral.toml"));
    return result;
}

std::vector<std::string> const columnNames = {"time", "β",  "r",        "p",         "φ",
                                              "δr",   "δa", "yaw rate", "bank angle"};

TEST(Reports, TextReportHasTheBuiltInSectionsWithUtf8HeadersAndAMeasuresLinePerOutput)
{
    DesignResult const& result = lateralResult();
    std::vector<std::string> const lines = lqr::test::linesOf(lqr::app::textReport(result));
    std::size_t const samples = result.response.sampleCount();

    // The eigenvalues of the 8 x 8 Hamiltonian as a diagonal matrix; then P
    // (4 x 4) and F (2 x 4).
    EXPECT_EQ(lines[0], "eigen-values:{");
    EXPECT_EQ(lines[9], "}");
    EXPECT_EQ(lines[10], "P:{");
    EXPECT_EQ(lines[15], "}");
    EXPECT_EQ(lines[16], "F:{");
    EXPECT_EQ(lines[19], "}");
    EXPECT_EQ(lines[20], "time,β,r,p,φ,δr,δa,yaw rate,bank angle");
    std::size_t const measures = 21 + samples;
    // After the measures the margins (a title, a header, a line per input,
    // a header and the smallest return difference) and the modes (a title, a
    // header, a line per pole of the open and of the closed loop).
    ASSERT_EQ(lines.size(), measures + 3 + (4 + 2) + (2 + 2 * 4) + 1);
    EXPECT_EQ(lines[measures + 3], "margins");
    EXPECT_EQ(lines[measures + 3 + 6], "modes");
    EXPECT_EQ(lines[21].substr(0, 5), "0.01,");
    EXPECT_EQ(lines[measures - 1].substr(0, 6), "29.99,");
    EXPECT_EQ(lines[measures], "output,overshoot,steady_state,settling_time");
    for (std::size_t k = 0; k < 2; ++k) {
        std::ostringstream expected;
        expected << result.problem.names.outputs[k] << ","
                 << result.response.measures[k].overshoot() << ",0,"
                 << result.response.measures[k].settlingTime();
        EXPECT_EQ(lines[measures + 1 + k], expected.str());
    }
    EXPECT_EQ(lines.back(), "");
}

TEST(Reports, TextReportsOpenWithTheirDesignsEigenvaluesPAndF)
{
    // The built-in report's design: getP writes its eigen report while it
    // solves, the report writes the same text from the checked design. The
    // two must not drift apart.
    DesignResult const& result = lateralResult();
    lqr::app::DesignProblem const& plant = result.problem;
    std::ostringstream getPReport;
    lqr::Matrix<double> const P = lqr::getP(plant.A, plant.B, plant.Q, plant.R, getPReport);
    lqr::EigenvectorDesign const textbook =
        lqr::designByEigenvectors(plant.A, plant.B, plant.Q, plant.R);
    std::ostringstream expected;
    expected << getPReport.str() << "P:" << P << std::endl << "F:" << textbook.F << std::endl;
    std::ostringstream written;
    lqr::app::writeRegulatorText(written, textbook);
    EXPECT_TRUE(lqr::test::sameText(expected.str(), written.str()));

    // A design file's design: the eigenvalues its method found, P and F.
    lqr::RegulatorDesign const& design = std::get<lqr::RegulatorDesign>(result.regulator->design);
    std::size_t const order = design.hamiltonianEigenvalues.size();
    lqr::Matrix<lqr::Complex<double>> values(static_cast<unsigned>(order),
                                             static_cast<unsigned>(order));
    for (std::size_t k = 0; k < order; ++k) {
        values(static_cast<int>(k), static_cast<int>(k)) = design.hamiltonianEigenvalues[k];
    }
    std::ostringstream opening;
    opening << "eigen-values:" << values << std::endl
            << "P:" << result.regulator->P() << std::endl
            << "F:" << result.regulator->F() << std::endl;
    std::string const text = lqr::app::textReport(result);
    EXPECT_TRUE(lqr::test::sameText(opening.str(), text.substr(0, opening.str().size())));
}

// The significant digits of a decimal number's text: sign, point, exponent
// and leading and trailing zeros left out.
std::string significantDigits(std::string const& text)
{
    std::string digits;
    for (char const c : text.substr(0, text.find_first_of("eE"))) {
        if (c >= '0' && c <= '9') {
            digits += c;
        }
    }
    std::size_t const first = digits.find_first_not_of('0');
    if (first == std::string::npos) {
        return "0";
    }
    digits = digits.substr(first);
    return digits.substr(0, digits.find_last_not_of('0') + 1);
}

// The number tokens of a JSON text, outside its strings.
std::vector<std::string> numberTokens(std::string const& json)
{
    std::vector<std::string> tokens;
    bool inString = false;
    for (std::size_t i = 0; i < json.size(); ++i) {
        char const c = json[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            std::size_t const end = json.find_first_not_of("0123456789+-.eE", i);
            tokens.push_back(json.substr(i, end - i));
            i = end - 1;
        }
    }
    return tokens;
}

// The token reads back as a double whose shortest round-trip decimal
// (std::to_chars) has as many significant digits.
testing::AssertionResult shortestDecimal(std::string const& token)
{
    double const value = std::strtod(token.c_str(), nullptr);
    char text[32];
    std::string const shortest(text, std::to_chars(text, text + sizeof text, value).ptr);
    if (significantDigits(token).size() != significantDigits(shortest).size()) {
        return testing::AssertionFailure() << token << " is not as short as " << shortest;
    }
    return testing::AssertionSuccess();
}

void expectRows(Json const& rows, lqr::Matrix<double> const& M)
{
    ASSERT_EQ(rows.size(), M.rowCount());
    for (std::uint32_t i = 0; i < M.rowCount(); ++i) {
        ASSERT_EQ(rows[i].size(), M.columnCount());
        for (std::uint32_t j = 0; j < M.columnCount(); ++j) {
            EXPECT_EQ(rows[i][j].get<double>(), M(static_cast<int>(i), static_cast<int>(j)));
        }
    }
}

TEST(Reports, JsonHoldsTheWholeResultUnderItsDocumentedKeys)
{
    DesignResult const& result = lateralResult();
    Json const json = Json::parse(lqr::app::jsonReport(result));

    std::vector<std::string> keys;
    for (auto const& item : json.items()) {
        keys.push_back(item.key());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "names", "P", "F", "closed_loop_poles", "hamiltonian_eigenvalues",
                        "verification", "simulation", "measures", "margins", "modes", "response"}));

    EXPECT_EQ(json["names"]["states"], Json::array({"β", "r", "p", "φ"}));
    EXPECT_EQ(json["names"]["inputs"], Json::array({"δr", "δa"}));
    EXPECT_EQ(json["names"]["outputs"], Json::array({"yaw rate", "bank angle"}));
    // Without an estimator there are no estimates and no measurements.
    EXPECT_EQ(json["names"].size(), 3u);
    expectRows(json["P"], result.regulator->P());
    expectRows(json["F"], result.regulator->F());

    lqr::RegulatorDesign const& design = std::get<lqr::RegulatorDesign>(result.regulator->design);
    lqr::DesignVerification const& verification = design.verification;
    ASSERT_EQ(json["closed_loop_poles"].size(), 4u);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(json["closed_loop_poles"][k][0].get<double>(),
                  verification.closedLoopPoles(k, 0).re);
        EXPECT_EQ(json["closed_loop_poles"][k][1].get<double>(),
                  verification.closedLoopPoles(k, 0).im);
    }
    ASSERT_EQ(json["hamiltonian_eigenvalues"].size(), 8u);
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(json["hamiltonian_eigenvalues"][k][0].get<double>(),
                  design.hamiltonianEigenvalues[static_cast<std::size_t>(k)].re);
        EXPECT_EQ(json["hamiltonian_eigenvalues"][k][1].get<double>(),
                  design.hamiltonianEigenvalues[static_cast<std::size_t>(k)].im);
    }
    Json const& v = json["verification"];
    EXPECT_EQ(v["method"], lqr::methodName(design.method));
    EXPECT_EQ(v["relative_residual"].get<double>(), verification.relativeResidual);
    EXPECT_EQ(v["residual_limit"].get<double>(), verification.residualLimit);
    EXPECT_EQ(v["symmetry"].get<double>(), verification.symmetry);
    EXPECT_EQ(v["symmetry_limit"].get<double>(), verification.symmetryLimit);
    EXPECT_EQ(v["spectral_abscissa"].get<double>(), verification.spectralAbscissa);
    EXPECT_EQ(v["stability_margin"].get<double>(), verification.stabilityMargin);
    EXPECT_EQ(v["stable"], true);
    EXPECT_EQ(v["relative_error_estimate"].get<double>(), design.relativeErrorEstimate);
    EXPECT_FALSE(v.contains("accuracy_note"));

    std::size_t const samples = result.response.sampleCount();
    EXPECT_EQ(json["simulation"]["step"].get<double>(), 0.01);
    EXPECT_EQ(json["simulation"]["duration"].get<double>(), 30.0);
    EXPECT_EQ(json["simulation"]["samples"].get<std::size_t>(), samples);

    ASSERT_EQ(json["measures"].size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
        Json const& m = json["measures"][k];
        EXPECT_EQ(m["output"], result.problem.names.outputs[k]);
        EXPECT_EQ(m["overshoot"].get<double>(), result.response.measures[k].overshoot());
        EXPECT_EQ(m["steady_state"].get<double>(), 0.0);
        EXPECT_EQ(m["settling_time"].get<double>(), result.response.measures[k].settlingTime());
    }

    std::vector<std::string> columns;
    for (auto const& item : json["response"].items()) {
        columns.push_back(item.key());
    }
    EXPECT_EQ(columns, columnNames);
    for (std::size_t c = 0; c < columnNames.size(); ++c) {
        Json const& column = json["response"][columnNames[c]];
        ASSERT_EQ(column.size(), samples);
        for (std::size_t s = 0; s < samples; ++s) {
            ASSERT_EQ(column[s].get<double>(), result.response.value(s, c))
                << columnNames[c] << ", sample " << s;
        }
    }
}

TEST(Reports, JsonNumbersAreTheShortestDecimals)
{
    // Every number of the document; that each reads back as its double is
    // the previous test's.
    std::vector<std::string> const tokens = numberTokens(lqr::app::jsonReport(lateralResult()));
    std::size_t const samples = lateralResult().response.sampleCount();
    ASSERT_GT(tokens.size(), columnNames.size() * samples);
    for (std::string const& token : tokens) {
        ASSERT_TRUE(shortestDecimal(token));
    }
}

// The JSON text with every number outside its strings made "#".
std::string layoutOf(std::string const& json)
{
    std::string layout;
    bool inString = false;
    for (std::size_t i = 0; i < json.size(); ++i) {
        char const c = json[i];
        if (inString) {
            layout += c;
            if (c == '\\') {
                layout += json[++i];
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
            layout += c;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            i = json.find_first_not_of("0123456789+-.eE", i) - 1;
            layout += '#';
        } else {
            layout += c;
        }
    }
    return layout;
}

TEST(Reports, JsonIsStreamedInTheLayoutOfTheLibrarysDump)
{
    // The document is written section by section and its response number by
    // number; the result is the layout of nlohmann's dump(2) of the same
    // document, character for character but for the digits of the numbers
    // (the library's are not always the shortest), whose values are equal.
    // Three examples: two inputs and outputs, four of each, one of each.
    for (char const* example :
         {"boeing747_lateral.toml", "quadrotor_hover.toml", "double_integrator.toml"}) {
        SCOPED_TRACE(example);
        DesignResult const result = lqr::app::designAndRun(
            lqr::app::readDesignFile(std::string(AIRCRAFT_LQR_EXAMPLES) + "/" + example));
        std::ostringstream streamed;
        lqr::app::writeJsonReport(streamed, result);
        std::string const ours = streamed.str();
        EXPECT_EQ(ours, lqr::app::jsonReport(result));
        std::string const library = Json::parse(ours).dump(2) + "\n";
        EXPECT_TRUE(lqr::test::sameText(layoutOf(library), layoutOf(ours)));
        std::vector<std::string> const ourNumbers = numberTokens(ours);
        std::vector<std::string> const libraryNumbers = numberTokens(library);
        ASSERT_EQ(ourNumbers.size(), libraryNumbers.size());
        std::size_t differ = 0;
        for (std::size_t k = 0; k < ourNumbers.size(); ++k) {
            differ += std::strtod(ourNumbers[k].c_str(), nullptr) !=
                      std::strtod(libraryNumbers[k].c_str(), nullptr);
        }
        EXPECT_EQ(differ, 0u);
    }
}

TEST(Reports, CsvIsTheTimeResponseAloneWithEveryNumberExact)
{
    DesignResult const& result = lateralResult();
    std::string const csv = lqr::app::csvReport(result);
    std::vector<std::string> const lines = lqr::test::linesOf(csv);
    std::size_t const samples = result.response.sampleCount();
    ASSERT_EQ(lines.size(), 1 + samples + 1);
    EXPECT_EQ(lines[0], "time,β,r,p,φ,δr,δa,yaw rate,bank angle");
    EXPECT_EQ(lines.back(), "");
    for (std::size_t s = 0; s < samples; ++s) {
        std::istringstream fields(lines[1 + s]);
        std::size_t c = 0;
        for (std::string field; std::getline(fields, field, ','); ++c) {
            ASSERT_LT(c, columnNames.size());
            ASSERT_EQ(std::strtod(field.c_str(), nullptr), result.response.value(s, c))
                << "line " << s + 2 << ", column " << c;
        }
        ASSERT_EQ(c, columnNames.size()) << "line " << s + 2;
    }
}

}  // namespace

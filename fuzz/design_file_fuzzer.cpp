// design_file_fuzzer: a libFuzzer target for the design file reader
// (app/design_file/design_file.hpp). Each input is the text of a design file. Checked:
//  - the reader either returns a plant or throws DesignFileError, nothing
//    else, and its message is one line that starts with the file's name;
//  - a plant it returns keeps every promise of the format: shapes that fit,
//    finite numbers, the limits, names as many as their columns (and the
//    measurements' as the rows of the estimator's C_m), the columns the
//    program makes (estimates, the tracking run's integrators and
//    references) as many as they must be, all distinct in form NFC and
//    free of commas, double quotes, control characters, U+0085, U+2028,
//    U+2029 and U+200B, not starting with = + - @, R symmetric
//    positive definite and Q (or Qy) symmetric positive semi-definite, Q
//    formed from Qy where the file gives Qy; D, N, dt and the sample time
//    of a discrete design as the format's keys of discrete time promise;
//  - for a small plant and a short run, the design (continuous or discrete)
//    either fails with DesignError or MatrixException or passes its
//    verification, and its
//    three reports are written: the JSON reads back with the response's
//    columns, the CSV has a line per sample.
// toml++ is compiled into the reader header-only, so the TOML parser is
// instrumented and sanitized with it.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "app/design_file/design_file.hpp"
#include "app/design_file/run_limits.hpp"
#include "app/design_file/unicode_text.hpp"
#include "app/pipeline/pipeline.hpp"
#include "app/reports/reports.hpp"
#include "design/estimator.hpp"
#include "design/regulator.hpp"
#include "design/weight_checks.hpp"
#include "matrix/matrix.hpp"

namespace {

using lqr::Matrix;
using namespace lqr::app;

constexpr char const* source = "fuzz.toml";

// The largest plant and run that the target designs and simulates: the eigen
// solver's cost grows fast with the order and the sanitizers slow every step.
constexpr std::uint32_t maxDesignedStates = 4;
constexpr std::size_t maxSimulatedSamples = 200;

[[noreturn]] void failed(char const* what, std::string const& detail = std::string())
{
    std::fprintf(stderr, "design_file_fuzzer: %s %s\n", what, detail.c_str());
    std::abort();
}

void require(bool const condition, char const* what)
{
    if (!condition) {
        failed(what);
    }
}

bool hasShape(Matrix<double> const& M, std::uint32_t const rows, std::uint32_t const columns)
{
    return M.rowCount() == rows && M.columnCount() == columns;
}

bool allFinite(Matrix<double> const& M)
{
    for (std::uint32_t i = 0; i < M.rowCount(); ++i) {
        for (std::uint32_t j = 0; j < M.columnCount(); ++j) {
            if (!std::isfinite(M(static_cast<int>(i), static_cast<int>(j)))) {
                return false;
            }
        }
    }
    return true;
}

bool sameBits(Matrix<double> const& X, Matrix<double> const& Y)
{
    if (X.rowCount() != Y.rowCount() || X.columnCount() != Y.columnCount()) {
        return false;
    }
    for (std::uint32_t i = 0; i < X.rowCount(); ++i) {
        for (std::uint32_t j = 0; j < X.columnCount(); ++j) {
            double const x = X(static_cast<int>(i), static_cast<int>(j));
            double const y = Y(static_cast<int>(i), static_cast<int>(j));
            if (!(x == y) || std::signbit(x) != std::signbit(y)) {
                return false;
            }
        }
    }
    return true;
}

// A name of a column or a measurement: non-empty, none of the characters
// that break a CSV cell, a line or the look of a name, no formula sign first.
void checkName(std::string const& name)
{
    require(!name.empty(), "empty name");
    for (char const c : name) {
        require(c != ',' && c != '"' && !(c >= 0 && c < 0x20) && c != 0x7f,
                "name with a forbidden character");
    }
    require(name.find_first_of("=+-@") != 0, "name that starts with a formula sign");
    for (char const* refused : {"\xc2\x85", "\xe2\x80\xa8", "\xe2\x80\xa9", "\xe2\x80\x8b"}) {
        require(name.find(refused) == std::string::npos,
                "name with a next-line, a separator or a zero-width space");
    }
}

void checkNames(DesignProblem const& plant)
{
    Names const& names = plant.names;
    require(names.states.size() == plant.A.rowCount(), "state names");
    require(names.inputs.size() == plant.B.columnCount(), "input names");
    require(names.outputs.size() == plant.C.rowCount(), "output names");
    std::set<std::string> seen = {"time"};
    require(names.estimates.size() == (plant.estimator ? plant.A.rowCount() : 0u),
            "estimate names");
    require(names.extraColumns.size() ==
                (plant.tracking ? plant.tracking->extraRunStates(plant.outputCount()) : 0u),
            "tracking column names");
    for (auto const* group :
         {&names.states, &names.estimates, &names.inputs, &names.outputs, &names.extraColumns}) {
        for (std::string const& name : *group) {
            checkName(name);
            require(seen.insert(toNfc(name)).second, "name used twice (in form NFC)");
        }
    }
    // One measurement name per row of C_m, distinct among themselves; a
    // measured state's name may be a measurement's too.
    require(names.measurements.size() == (plant.estimator ? plant.estimator->Cm.rowCount() : 0u),
            "measurement names");
    std::set<std::string> measurements;
    for (std::string const& name : names.measurements) {
        checkName(name);
        require(measurements.insert(toNfc(name)).second, "measurement name used twice");
    }
}

// The [estimator] table's promises: shapes that fit, finite numbers, Qn
// semi-definite, Rn definite, the joint covariance semi-definite.
void checkEstimator(DesignProblem const& plant, EstimatorProblem const& e)
{
    std::uint32_t const n = plant.A.rowCount();
    std::uint32_t const q = e.Cm.rowCount();
    std::uint32_t const w = e.noise.G.columnCount();
    require(q >= 1 && hasShape(e.Cm, q, n), "measurement matrix");
    require(w >= 1 && hasShape(e.noise.G, n, w), "G");
    require(hasShape(e.noise.Qn, w, w) && hasShape(e.noise.Rn, q, q), "noise covariances' shapes");
    require(hasShape(e.noise.Nn, 0, 0) || hasShape(e.noise.Nn, w, q), "Nn");
    require(hasShape(e.x0, n, 1), "the estimator's x0");
    for (Matrix<double> const* M :
         {&e.Cm, &e.noise.G, &e.noise.Qn, &e.noise.Rn, &e.noise.Nn, &e.x0}) {
        require(allFinite(*M), "a number of [estimator] that is not finite");
    }
    require(lqr::checkPositiveSemiDefinite(e.noise.Qn).passes(), "Qn semi-definite");
    require(lqr::checkPositiveDefinite(e.noise.Rn).passes(), "Rn definite");
    require(lqr::checkPositiveSemiDefinite(lqr::jointNoiseCovariance(e.noise)).passes(),
            "joint noise covariance semi-definite");
}

void checkPlant(DesignProblem const& plant)
{
    std::uint32_t const n = plant.A.rowCount();
    std::uint32_t const m = plant.B.columnCount();
    std::uint32_t const p = plant.C.rowCount();
    require(n >= 1 && n <= maxStates && hasShape(plant.A, n, n), "A");
    require(m >= 1 && m <= maxInputs && hasShape(plant.B, n, m), "B");
    require(p <= maxOutputs && hasShape(plant.C, p, n), "C");
    require(hasShape(plant.Q, n, n) && hasShape(plant.R, m, m), "weights' shapes");
    require(hasShape(plant.x0, n, 1), "x0");
    for (Matrix<double> const* M : {&plant.A, &plant.B, &plant.C, &plant.Qy, &plant.R, &plant.x0}) {
        require(allFinite(*M), "a number that is not finite");
    }
    if (plant.Qy.rowCount() > 0) {
        require(hasShape(plant.Qy, p, p), "Qy");
        require(sameBits(plant.Q, stateWeightOfOutputs(plant.C, plant.Qy)), "Q formed from Qy");
        require(lqr::checkPositiveSemiDefinite(plant.Qy).passes(), "Qy semi-definite");
    } else {
        require(lqr::checkPositiveSemiDefinite(plant.Q).passes(), "Q semi-definite");
    }
    require(lqr::checkPositiveDefinite(plant.R).passes(), "R definite");
    require(plant.D.rowCount() == 0 || (p >= 1 && hasShape(plant.D, p, m)), "D");
    require(!plant.hasCrossWeight() || hasShape(plant.N, n, m), "N");
    require(allFinite(plant.D) && allFinite(plant.N), "a number that is not finite");
    require(plant.dt >= 0.0 && std::isfinite(plant.dt), "dt");
    if (plant.isDiscreteDesign()) {
        require(plant.sampleTime() > 0.0 && std::isfinite(plant.sampleTime()), "sample time");
        require(plant.step == plant.sampleTime(), "a discrete run's step");
    } else {
        require(!plant.isDiscretePlant() && plant.design.sampleTime == 0.0,
                "a continuous design of a discrete plant");
    }
    require(std::isfinite(plant.step) && std::isfinite(plant.duration) && plant.step > 0.0 &&
                plant.step < plant.duration,
            "step and duration");
    std::size_t const samples = plant.sampleCount;
    require(samples >= 1 && samples <= maxSteps, "steps");
    require(samples * (1u + n + m + p) <= maxResponseNumbers, "response numbers");
    require(samples * n * (std::size_t{n} + m + p) <= maxRunProducts, "run products");
    checkNames(plant);
    if (plant.estimator) {
        checkEstimator(plant, *plant.estimator);
    }
}

void checkResult(DesignResult const& result)
{
    require(
        std::visit([](auto const& d) { return d.verification.passes(); }, result.regulator->design),
        "a design that fails verification");
    if (result.estimator) {
        require(result.estimator->design.verification.passes(),
                "an estimator that fails verification");
        require(result.estimator->separation.holds(), "an LQG loop without separation");
    }
    std::size_t const samples = result.response.sampleCount();
    require(samples == result.problem.sampleCount, "samples of the run");
    for (double const value : result.response.values) {
        require(std::isfinite(value), "a response value that is not finite");
    }

    std::string const text = textReport(result);
    require(!text.empty() && text.back() == '\n', "text report");

    nlohmann::json const json = nlohmann::json::parse(jsonReport(result));
    nlohmann::json const& response = json.at("response");
    require(response.size() == result.response.columnCount(), "JSON response columns");
    for (auto const& column : response) {
        require(column.size() == samples, "JSON column length");
    }

    std::string const csv = csvReport(result);
    std::size_t lines = 0;
    for (char const c : csv) {
        lines += c == '\n' ? 1 : 0;
    }
    require(lines == samples + 1, "CSV lines");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string_view const text(reinterpret_cast<char const*>(data), size);
    try {
        DesignProblem plant = parseDesignFile(text, source);
        checkPlant(plant);
        if (plant.A.rowCount() <= maxDesignedStates && plant.sampleCount <= maxSimulatedSamples) {
            try {
                checkResult(designAndRun(std::move(plant)));
            } catch (lqr::DesignError const&) {
                // No verified design: the program's exit status 1.
            } catch (lqr::MatrixException const&) {
                // The solver gave up: the program's exit status 1.
            } catch (lqr::ClosedLoopRunError const& e) {
                // A response that stopped being finite: the program's exit
                // status 1, one line.
                if (std::string_view(e.what()).find('\n') != std::string_view::npos) {
                    failed("a run error that is not one line:", e.what());
                }
            }
        }
    } catch (DesignFileError const& e) {
        std::string const message = e.what();
        std::string const prefix = std::string(source) + ":";
        if (message.compare(0, prefix.size(), prefix) != 0 ||
            message.find('\n') != std::string::npos) {
            failed("a message that is not one line naming the file:", message);
        }
    } catch (std::exception const& e) {
        failed("an exception that is not DesignFileError:", e.what());
    }
    return 0;
}

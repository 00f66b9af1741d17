#include <cmath>
#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/reports/analysis_sections.hpp"
#include "app/reports/design_sections.hpp"
#include "app/reports/estimator_sections.hpp"
#include "app/reports/report_sections.hpp"
#include "app/reports/reports.hpp"
#include "app/reports/tracking_sections.hpp"
#include "app/text/value_text.hpp"

namespace lqr::app {

namespace {

void addNames(Json& json, DesignResult const& result)
{
    Names const& names = result.problem.names;
    json["names"] = {
        {"states", names.states}, {"inputs", names.inputs}, {"outputs", names.outputs}};
    if (!names.estimates.empty()) {
        json["names"]["estimates"] = names.estimates;
    }
    if (!names.measurements.empty()) {
        json["names"]["measurements"] = names.measurements;
    }
}

void addSimulation(Json& json, DesignResult const& result)
{
    json["simulation"] = {{"step", result.problem.step},
                          {"duration", result.problem.duration},
                          {"samples", result.response.sampleCount()}};
}

void addMeasures(Json& json, DesignResult const& result)
{
    ClosedLoopResponse const& response = result.response;
    Json measures = Json::array();
    for (std::size_t k = 0; k < response.steadyStates.size(); ++k) {
        bool const measured = !response.measures.empty();
        measures.push_back(
            {{"output", result.problem.names.outputs[k]},
             {"overshoot", measured ? Json(response.measures[k].overshoot()) : Json(nullptr)},
             {"steady_state", response.steadyStates[k]},
             {"settling_time",
              measured ? Json(response.measures[k].settlingTime()) : Json(nullptr)}});
    }
    json["measures"] = std::move(measures);
}

// The keys in order; new results add theirs at the end, before the
// response, which writeResponse streams. Each section adds keys of its own:
// a key is written once, in the order of the sections.
constexpr JsonSection jsonSections[] = {
    addNames,    addRegulator, addSimulation, addMeasures, addDesign,
    addTracking, addStepInfo,  addMargins,    addModes,    addEstimator,
};

// A JSON number as the document writes it: the shortest decimal that reads
// back as the same double, with a point when it would read as an integer;
// null for a value that is not finite (JSON has no such numbers; the run
// gives none).
void appendNumber(std::string& out, double const number)
{
    if (!std::isfinite(number)) {
        out += "null";
        return;
    }
    std::size_t const start = out.size();
    app::appendShortestDecimal(out, number);
    if (out.find_first_of(".e", start) == std::string::npos) {
        out += ".0";
    }
}

// The document as nlohmann's dump(2) lays it out, but with every double as
// the shortest decimal that reads back as the same double (std::to_chars):
// the library's own double output (Grisu2) reads back exactly but is not
// always the shortest, 0.033965347244834423 for 0.03396534724483442. Keys,
// strings (escaped, UTF-8 kept), integers and booleans are written by the
// library.
void writeJson(std::string& out, Json const& value, std::size_t const depth)
{
    auto indent = [&out](std::size_t const level) { out.append(2 * level, ' '); };
    switch (value.type()) {
        case Json::value_t::object:
        case Json::value_t::array: {
            bool const isObject = value.is_object();
            if (value.empty()) {
                out += isObject ? "{}" : "[]";
                return;
            }
            out += isObject ? "{\n" : "[\n";
            bool first = true;
            for (auto const& item : value.items()) {
                out += first ? "" : ",\n";
                first = false;
                indent(depth + 1);
                if (isObject) {
                    out += Json(item.key()).dump();
                    out += ": ";
                }
                writeJson(out, item.value(), depth + 1);
            }
            out += "\n";
            indent(depth);
            out += isObject ? "}" : "]";
            return;
        }
        case Json::value_t::number_float:
            appendNumber(out, value.get<double>());
            return;
        default:
            out += value.dump();
    }
}

// Text is gathered in pieces of this size and then written, so that the
// document is never whole in memory.
constexpr std::size_t pieceSize = std::size_t{1} << 16;

void writePiece(std::ostream& os, std::string& piece)
{
    os.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    piece.clear();
}

// "response": {"time": [...], then a column per name}, at depth 1, as
// writeJson lays it out, written column by column straight from the run's
// numbers.
void writeResponse(std::ostream& os, std::string& piece, DesignResult const& result)
{
    ClosedLoopResponse const& response = result.response;
    std::vector<std::string const*> const names = columnNames(result.problem.names);
    piece += "  \"response\": {\n";
    for (std::size_t c = 0; c < response.columnCount(); ++c) {
        piece += c == 0 ? "" : ",\n";
        piece += "    ";
        piece += Json(c == 0 ? std::string("time") : *names[c - 1]).dump();
        piece += ": [\n";
        for (std::size_t s = 0; s < response.sampleCount(); ++s) {
            piece += s == 0 ? "      " : ",\n      ";
            appendNumber(piece, response.value(s, c));
            if (piece.size() >= pieceSize) {
                writePiece(os, piece);
            }
        }
        piece += "\n    ]";
    }
    piece += "\n  }";
}

}  // namespace

Json rowsOf(Matrix<double> const& M)
{
    Json rows = Json::array();
    for (std::uint32_t i = 0; i < M.rowCount(); ++i) {
        Json row = Json::array();
        for (std::uint32_t j = 0; j < M.columnCount(); ++j) {
            row.push_back(M(static_cast<int>(i), static_cast<int>(j)));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

Json verificationOf(RegulatorDesign const& design)
{
    DesignVerification const& v = design.verification;
    Json json = {{"method", methodName(design.method)},
                 {"relative_residual", v.relativeResidual},
                 {"residual_limit", v.residualLimit},
                 {"symmetry", v.symmetry},
                 {"symmetry_limit", v.symmetryLimit},
                 {"spectral_abscissa", v.spectralAbscissa},
                 {"stability_margin", v.stabilityMargin},
                 {"stable", v.stable()},
                 {"relative_error_estimate", design.relativeErrorEstimate}};
    if (std::string const note = accuracyNote(design); !note.empty()) {
        json["accuracy_note"] = note;
    }
    return json;
}

Json verificationOf(DiscreteRegulatorDesign const& design)
{
    DiscreteDesignVerification const& v = design.verification;
    Json json = {{"method", methodName(design.method)},
                 {"relative_residual", v.relativeResidual},
                 {"residual_limit", v.residualLimit},
                 {"gain_residual", v.gainResidual},
                 {"symmetry", v.symmetry},
                 {"symmetry_limit", v.symmetryLimit},
                 {"spectral_radius", v.spectralRadius},
                 {"stability_tolerance", v.stabilityTolerance},
                 {"stable", v.stable()},
                 {"relative_error_estimate", v.relativeErrorEstimate}};
    if (std::string const note = accuracyNote(design); !note.empty()) {
        json["accuracy_note"] = note;
    }
    return json;
}

Json verificationOf(Regulator const& regulator)
{
    return std::visit([](auto const& design) { return verificationOf(design); }, regulator.design);
}

Json complexOf(Complex<double> const& c)
{
    return Json::array({c.re, c.im});
}

Json complexColumnOf(Matrix<Complex<double>> const& v)
{
    Json values = Json::array();
    for (std::uint32_t k = 0; k < v.rowCount(); ++k) {
        values.push_back(complexOf(v(static_cast<int>(k), 0)));
    }
    return values;
}

void writeJsonReport(std::ostream& os, DesignResult const& result)
{
    // The sections one by one, each written as members of the top object
    // and then dropped; then the response, streamed.
    std::string piece = "{\n";
    for (JsonSection const section : jsonSections) {
        Json part = Json::object();
        section(part, result);
        for (auto const& item : part.items()) {
            piece += "  ";
            piece += Json(item.key()).dump();
            piece += ": ";
            writeJson(piece, item.value(), 1);
            piece += ",\n";
        }
        writePiece(os, piece);
    }
    writeResponse(os, piece, result);
    piece += "\n}\n";
    writePiece(os, piece);
}

std::string jsonReport(DesignResult const& result)
{
    std::ostringstream os;
    writeJsonReport(os, result);
    return os.str();
}

}  // namespace lqr::app

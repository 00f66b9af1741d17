#include "app/reports/analysis_sections.hpp"

#include <cmath>
#include <string>
#include <utility>

#include "matrix/number_format.hpp"

namespace lqr::app {

namespace {

// A figure in the text: six digits, "inf" and "-inf" as such, "none" for one
// that does not exist.
void writeFigure(std::ostream& os, double const value)
{
    if (std::isnan(value)) {
        os << "none";
    } else {
        writeNumber(os, value);
    }
}

Json figureOf(double const value)
{
    if (std::isnan(value)) {
        return nullptr;
    }
    if (std::isinf(value)) {
        return value > 0.0 ? "inf" : "-inf";
    }
    return value;
}

Json complexFigureOf(Complex<double> const& c)
{
    return Json::array({figureOf(c.re), figureOf(c.im)});
}

// The name of state k of an analysed loop: a plant state, then the
// estimates of an LQG loop, then the integrators of integral action,
// "xi(<output>)", as the tracking run names them.
std::string stateName(Names const& names, std::uint32_t const k)
{
    std::size_t index = k;
    if (index < names.states.size()) {
        return names.states[index];
    }
    index -= names.states.size();
    if (index < names.estimates.size()) {
        return names.estimates[index];
    }
    index -= names.estimates.size();
    if (index < names.outputs.size()) {
        std::string name = "xi(";
        name += names.outputs[index];
        name += ")";
        return name;
    }
    std::string name = "x";
    name += std::to_string(k + 1);
    return name;
}

void writeModes(std::ostream& os, char const* loop, std::vector<Mode> const& modes,
                Names const& names)
{
    for (Mode const& mode : modes) {
        os << loop << "," << mode.pole << ",";
        writeFigure(os, mode.wn);
        os << ",";
        writeFigure(os, mode.zeta);
        os << ",";
        writeFigure(os, mode.timeConstant);
        os << ",";
        for (std::size_t k = 0; k < mode.dominantStates.size(); ++k) {
            os << (k > 0 ? "; " : "") << stateName(names, mode.dominantStates[k].state) << " ";
            writeNumber(os, mode.dominantStates[k].share);
        }
        os << "," << (mode.byParticipation ? "participation" : "eigenvector") << std::endl;
    }
}

Json modesOf(std::vector<Mode> const& modes, Names const& names, bool const discrete)
{
    Json list = Json::array();
    for (Mode const& mode : modes) {
        Json entry = Json::object();
        entry["pole"] = complexFigureOf(mode.pole);
        if (discrete) {
            entry["s"] = complexFigureOf(mode.s);
        }
        entry["wn"] = figureOf(mode.wn);
        entry["zeta"] = figureOf(mode.zeta);
        entry["time_constant"] = figureOf(mode.timeConstant);
        Json dominant = Json::array();
        for (StateShare const& share : mode.dominantStates) {
            dominant.push_back({{"state", stateName(names, share.state)}, {"share", share.share}});
        }
        entry["dominant_states"] = std::move(dominant);
        entry["dominance"] = mode.byParticipation ? "participation" : "eigenvector";
        list.push_back(std::move(entry));
    }
    return list;
}

}  // namespace

void writeMarginsSection(std::ostream& os, DesignResult const& result)
{
    if (!result.analysis.margins) {
        return;
    }
    LoopMargins const& margins = *result.analysis.margins;
    os << "margins" << std::endl;
    os << "input,gain_margin_lower_db,gain_margin_upper_db,phase_margin_deg,crossover_rad_s,"
          "delay_margin_s"
       << std::endl;
    for (std::size_t i = 0; i < margins.inputs.size(); ++i) {
        InputMargins const& m = margins.inputs[i];
        os << result.problem.names.inputs[i];
        for (double const figure : {m.gainMarginLowerDb, m.gainMarginUpperDb, m.phaseMarginDeg,
                                    m.crossoverFrequency, m.delayMargin}) {
            os << ",";
            writeFigure(os, figure);
        }
        os << std::endl;
    }
    os << "min_return_difference,frequency_rad_s" << std::endl;
    writeFigure(os, margins.minReturnDifference);
    os << ",";
    writeFigure(os, margins.minReturnDifferenceFrequency);
    os << std::endl;
}

void writeModesSection(std::ostream& os, DesignResult const& result)
{
    os << "modes" << std::endl;
    os << "loop,pole,wn,zeta,time_constant,dominant_states,dominance" << std::endl;
    writeModes(os, "open", result.analysis.openLoop, result.problem.names);
    writeModes(os, "closed", result.analysis.closedLoop, result.problem.names);
}

void addMargins(Json& json, DesignResult const& result)
{
    if (!result.analysis.margins) {
        return;
    }
    LoopMargins const& margins = *result.analysis.margins;
    Json inputs = Json::array();
    for (std::size_t i = 0; i < margins.inputs.size(); ++i) {
        InputMargins const& m = margins.inputs[i];
        Json entry = Json::object();
        entry["input"] = result.problem.names.inputs[i];
        entry["gain_margin_lower_db"] = figureOf(m.gainMarginLowerDb);
        entry["gain_margin_upper_db"] = figureOf(m.gainMarginUpperDb);
        entry["lower_gain_frequency_rad_s"] = figureOf(m.lowerGainFrequency);
        entry["upper_gain_frequency_rad_s"] = figureOf(m.upperGainFrequency);
        entry["phase_margin_deg"] = figureOf(m.phaseMarginDeg);
        entry["crossover_rad_s"] = figureOf(m.crossoverFrequency);
        entry["delay_margin_s"] = figureOf(m.delayMargin);
        entry["gain_crossovers_rad_s"] = m.gainCrossovers;
        entry["phase_crossovers_rad_s"] = m.phaseCrossovers;
        if (i < result.analysis.loopResponses.size()) {
            LoopResponseSamples const& samples = result.analysis.loopResponses[i];
            Json re = Json::array();
            Json im = Json::array();
            for (Complex<double> const& value : samples.value) {
                re.push_back(figureOf(value.re));
                im.push_back(figureOf(value.im));
            }
            entry["loop_response"] = {{"frequency_rad_s", samples.frequency},
                                      {"real", std::move(re)},
                                      {"imag", std::move(im)}};
        }
        if (i < result.analysis.loopZeros.size()) {
            Json zeros = Json::array();
            for (Complex<double> const& zero : result.analysis.loopZeros[i]) {
                zeros.push_back(complexFigureOf(zero));
            }
            entry["zeros"] = std::move(zeros);
        }
        inputs.push_back(std::move(entry));
    }
    json["margins"] = {{"inputs", std::move(inputs)},
                       {"min_return_difference",
                        {{"value", figureOf(margins.minReturnDifference)},
                         {"frequency_rad_s", figureOf(margins.minReturnDifferenceFrequency)}}}};
}

void addModes(Json& json, DesignResult const& result)
{
    bool const discrete = result.analysis.sampleTime > 0.0;
    json["modes"] = {
        {"open_loop", modesOf(result.analysis.openLoop, result.problem.names, discrete)},
        {"closed_loop", modesOf(result.analysis.closedLoop, result.problem.names, discrete)}};
}

}  // namespace lqr::app

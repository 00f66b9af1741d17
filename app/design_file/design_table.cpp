#include "app/design_file/design_table.hpp"

#include <string>

#include "app/text/value_text.hpp"
#include "design/weight_checks.hpp"

namespace lqr::app {

namespace {

using app::shortestDecimal;

// The positive sample time of the key.
double positiveTime(TomlReader const& reader, toml::node const& node, std::string const& name)
{
    double const value = reader.number(node, name);
    if (!(value > 0.0)) {
        reader.fail(node, name + " must be positive, not " + shortestDecimal(value));
    }
    return value;
}

// The string of the key, one of the two choices.
std::string choice(TomlReader const& reader, toml::node const& node, std::string const& name,
                   char const* first, char const* second)
{
    std::string const expected = std::string("\"") + first + "\" or \"" + second + "\"";
    auto const* text = node.as_string();
    if (text == nullptr) {
        reader.fail(node, name + " must be " + expected + ", not " + typeName(node));
    }
    std::string const value = text->get();
    if (value != first && value != second) {
        reader.fail(node, name + " must be " + expected + ", not \"" + value + "\"");
    }
    return value;
}

}  // namespace

void readDiscretePlantKeys(TomlReader const& reader, toml::table const& system,
                           DesignProblem& plant)
{
    if (toml::node const* nodeDt = system.get("dt")) {
        plant.dt = positiveTime(reader, *nodeDt, "dt");
    }
    toml::node const* nodeD = system.get("D");
    if (nodeD == nullptr) {
        return;
    }
    if (plant.outputCount() == 0) {
        reader.fail(*nodeD,
                    "D feeds the inputs through to the outputs, but [plant] has no C: "
                    "give C, or leave D out");
    }
    plant.D = reader.matrix(*nodeD, "D");
    if (plant.D.rowCount() != plant.outputCount() || plant.D.columnCount() != plant.inputCount()) {
        reader.fail(*nodeD, "D is " + shapeText(plant.D) + ", but C is " + shapeText(plant.C) +
                                " and B is " + shapeText(plant.B) + ": D needs to be " +
                                std::to_string(plant.outputCount()) + " x " +
                                std::to_string(plant.inputCount()));
    }
}

void readCrossWeight(TomlReader const& reader, toml::table const& weights, DesignProblem& plant)
{
    std::uint32_t const n = plant.stateCount();
    std::uint32_t const m = plant.inputCount();
    toml::node const* nodeN = weights.get("N");
    if (nodeN != nullptr) {
        plant.N = reader.matrix(*nodeN, "N");
        if (plant.N.rowCount() != n || plant.N.columnCount() != m) {
            reader.fail(*nodeN, "N is " + shapeText(plant.N) + ", but A is " + shapeText(plant.A) +
                                    " and B is " + shapeText(plant.B) + ": N needs to be " +
                                    std::to_string(n) + " x " + std::to_string(m));
        }
    }
    bool const outputCost = plant.Qy.rowCount() != 0 && plant.D.rowCount() != 0;
    if (outputCost) {
        // y'Qy y = x'C'QyCx + 2x'C'QyDu + u'D'QyDu for y = C x + D u.
        Matrix<double> const QyD = plant.Qy * plant.D;
        Matrix<double> const cross = plant.C.transpose() * QyD;
        plant.N = nodeN != nullptr ? sum(plant.N, cross) : cross;
        plant.R = sum(plant.R, plant.D.transpose() * QyD);
        // The formed weight is symmetric but for rounding.
        for (std::uint32_t i = 0; i < m; ++i) {
            for (std::uint32_t j = i + 1; j < m; ++j) {
                int const r = static_cast<int>(i);
                int const c = static_cast<int>(j);
                double const mean = 0.5 * (plant.R(r, c) + plant.R(c, r));
                plant.R(r, c) = mean;
                plant.R(c, r) = mean;
            }
        }
    }
    if (!plant.hasCrossWeight()) {
        return;
    }
    // [Q N; N' R] positive semi-definite: no state and input together are rewarded. Q
    // formed from Qy is symmetric but for rounding; the check takes its symmetric part.
    Matrix<double> W(n + m, n + m);
    for (std::uint32_t i = 0; i < n + m; ++i) {
        for (std::uint32_t j = 0; j < n + m; ++j) {
            int const r = static_cast<int>(i);
            int const c = static_cast<int>(j);
            int const k = static_cast<int>(n);
            W(r, c) = i < n ? (j < n ? 0.5 * (plant.Q(r, c) + plant.Q(c, r)) : plant.N(r, c - k))
                            : (j < n ? plant.N(c, r - k) : plant.R(r - k, c - k));
        }
    }
    WeightCheck const check = checkPositiveSemiDefinite(W);
    if (!check.passes()) {
        toml::node const& at = nodeN != nullptr ? *nodeN : *weights.get("Qy");
        reader.fail(at, "[Q N; N^T R] is not positive semi-definite: its smallest eigenvalue is " +
                            app::sixDigits(check.smallestEigenvalue) +
                            ": the cross weight N is too large for Q and R");
    }
}

void readDesignTable(TomlReader const& reader, toml::table const* table, DesignProblem& plant)
{
    if (table == nullptr) {
        plant.design.time = plant.isDiscretePlant() ? DesignTime::discrete : DesignTime::continuous;
        return;
    }
    plant.hasDesignTable = true;
    reader.onlyKeys(*table, "in [design]", {"time", "sample_time", "cost"});
    toml::node const* nodeTime = table->get("time");
    toml::node const* nodeSampleTime = table->get("sample_time");
    toml::node const* nodeCost = table->get("cost");
    std::string const dt = "[plant] has dt = " + shortestDecimal(plant.dt);

    bool discrete = plant.isDiscretePlant() || nodeSampleTime != nullptr;
    if (nodeTime != nullptr) {
        discrete = choice(reader, *nodeTime, "time", "continuous", "discrete") == "discrete";
        if (!discrete && plant.isDiscretePlant()) {
            reader.fail(*nodeTime, "time = \"continuous\", but " + dt +
                                       ": a discrete-time plant has a discrete design only");
        }
    }
    plant.design.time = discrete ? DesignTime::discrete : DesignTime::continuous;

    if (nodeSampleTime != nullptr) {
        if (plant.isDiscretePlant()) {
            reader.fail(*nodeSampleTime,
                        "sample_time is for a continuous plant designed in discrete time, but " +
                            dt + ": the plant is designed at its own sample time");
        }
        if (!discrete) {
            reader.fail(*nodeSampleTime,
                        "sample_time is for a discrete design, but time = \"continuous\"");
        }
        plant.design.sampleTime = positiveTime(reader, *nodeSampleTime, "sample_time");
    } else if (discrete && !plant.isDiscretePlant()) {
        reader.fail(*nodeTime,
                    "time = \"discrete\" for a continuous plant needs sample_time, the "
                    "sample time of the zero-order hold in seconds");
    }

    if (nodeCost != nullptr) {
        bool const sampled = choice(reader, *nodeCost, "cost", "per-step", "sampled") == "sampled";
        if (!discrete) {
            reader.fail(*nodeCost, "cost is for a discrete design, but the design is continuous");
        }
        if (sampled && plant.isDiscretePlant()) {
            reader.fail(*nodeCost,
                        "cost = \"sampled\" integrates the continuous cost over each "
                        "period, but " +
                            dt + ": use \"per-step\"");
        }
        plant.design.cost = sampled ? DiscreteCost::sampled : DiscreteCost::perStep;
    }
}

toml::node const& readRunStep(TomlReader const& reader, toml::table const& simulation,
                              DesignProblem& plant)
{
    toml::node const* nodeStep = simulation.get("step");
    if (nodeStep == nullptr && plant.isDiscreteDesign()) {
        plant.step = plant.sampleTime();
        return simulation;
    }
    toml::node const& node =
        reader.required(simulation, "simulation", "step", "the time step in seconds");
    plant.step = reader.number(node, "step");
    if (plant.isDiscreteDesign() && plant.step != plant.sampleTime()) {
        reader.fail(node, "step = " + shortestDecimal(plant.step) +
                              ", but the discrete design runs at its sample time " +
                              shortestDecimal(plant.sampleTime()) +
                              ": give that step, or leave step out");
    }
    return node;
}

}  // namespace lqr::app

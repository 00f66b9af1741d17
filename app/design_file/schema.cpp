/*
 * Fills one DesignProblem from a parsed design file by running a fixed list of table readers over
 * it. The readers share the plant: A fixes n, B fixes m and C fixes p, and the weights, tracking
 * and simulation readers take their sizes from there. A failed check throws through the
 * TomlReader, so code after a check can rely on what it accepted. The order of the list therefore
 * carries meaning, and the names that depend on the estimator are read after the whole list has
 * run.
 */
#include "app/design_file/schema.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include "app/design_file/design_table.hpp"
#include "app/design_file/estimator_table.hpp"
#include "app/design_file/names.hpp"
#include "app/design_file/run_limits.hpp"
#include "app/design_file/tracking_table.hpp"
#include "app/text/value_text.hpp"
#include "design/weight_checks.hpp"

namespace lqr::app {

namespace {

using app::counted;
using app::indexed;
using app::shortestDecimal;

// The row order is the reading order. The weights need the shapes of A, B and C, and the
// simulation reader looks at plant.tracking, so [tracking] has to stay above it. The flag decides
// whether a reader can receive null: the plant, weights and simulation readers dereference their
// table untested and rely on true here.
constexpr TableSchema tables[] = {
    {"plant", true, readPlantTable},           {"weights", true, readWeightsTable},
    {"design", false, readDesignTable},        {"tracking", false, readTrackingTable},
    {"simulation", true, readSimulationTable}, {"names", false, readNamesTable},
    {"estimator", false, readEstimatorTable},
};

// Opens or closes the shape messages below, so it needs plant.A to be read already.
std::string shapeOfA(DesignProblem const& plant)
{
    return "A is " + shapeText(plant.A);
}

}  // namespace

// Returns silently when the weight passes. Symmetry is reported ahead of definiteness, and since
// fail does not return, the eigenvalue message is built only for a weight whose verdict is not
// notSymmetric.
void checkWeight(TomlReader const& reader, toml::node const& node, std::string const& name,
                 Matrix<double> const& W, bool const definite)
{
    WeightCheck const check = definite ? checkPositiveDefinite(W) : checkPositiveSemiDefinite(W);
    if (check.passes()) {
        return;
    }
    if (check.verdict == WeightCheck::Verdict::notSymmetric) {
        // The check reports the offending pair of entries; both W(i, j) and W(j, i) are quoted so
        // the user can see which of the two to correct.
        int const i = static_cast<int>(check.row);
        int const j = static_cast<int>(check.column);
        reader.fail(node,
                    name + " is not symmetric: " + indexed(indexed(name, check.row), check.column) +
                        " = " + shortestDecimal(W(i, j)) + ", but " +
                        indexed(indexed(name, check.column), check.row) + " = " +
                        shortestDecimal(W(j, i)) + ", a difference of " +
                        app::sixDigits(check.asymmetry) + " above the rounding tolerance " +
                        app::sixDigits(check.symmetryTolerance));
    }
    std::string const kind = definite ? "positive definite" : "positive semi-definite";
    std::string why = "its smallest eigenvalue is " + app::sixDigits(check.smallestEigenvalue);
    // A definite weight can fail although its smallest eigenvalue is above 0, when that value is
    // too small to tell from rounding. Without this addition the message would show a positive
    // eigenvalue and still deny definiteness.
    if (definite && check.smallestEigenvalue > 0.0) {
        why += ", within rounding of 0 (at most " + app::sixDigits(check.bound) +
               "): its condition number " + app::sixDigits(check.conditionNumber) +
               " is beyond what double precision can use";
    }
    reader.fail(node, name + " is not " + kind + ": " + why);
}

// Checks the shape alone; symmetry and definiteness are left to checkWeight, which callers run
// afterwards on the matrix returned here.
Matrix<double> squareWeight(TomlReader const& reader, toml::node const& node,
                            std::string const& name, std::uint32_t const size,
                            std::string const& what)
{
    Matrix<double> W = reader.matrix(node, name);
    if (W.rowCount() != size || W.columnCount() != size) {
        reader.fail(node, name + " is " + shapeText(W) + ", but " + what + ": " + name +
                              " needs to be " + std::to_string(size) + " x " +
                              std::to_string(size));
    }
    return W;
}

std::span<TableSchema const> plantTables()
{
    return tables;
}

// Since y = C x, the output cost y^T Qy y equals x^T (C^T Qy C) x. With C = [1 0] and Qy = [4] the
// result is [[4, 0], [0, 0]]: the second state, which the output does not see, gets no weight.
Matrix<double> stateWeightOfOutputs(Matrix<double> const& C, Matrix<double> const& Qy)
{
    return (C.transpose() * Qy) * C;
}

DesignProblem readTables(TomlReader const& reader, toml::table const& root)
{
    std::vector<std::string_view> names;
    for (TableSchema const& t : plantTables()) {
        names.push_back(t.name);
    }
    reader.onlyKeys(root, "at the top level", names);

    DesignProblem plant;
    // A missing required table fails inside reader.table, before its reader is called; a missing
    // optional one reaches its reader as null. Each reader sees what the earlier ones have stored
    // in plant.
    for (TableSchema const& t : plantTables()) {
        t.read(reader, reader.table(root, t.name, t.required), plant);
    }
    // [names] measurements counts the rows of [estimator]'s C_m, which is
    // read after [names] (measured names the states).
    toml::table const* const namesTable = reader.table(root, "names", false);
    readMeasurementNames(reader, namesTable, plant);
    // The estimates' columns, "<state>_hat", once [estimator] is read.
    readEstimateNames(reader, namesTable, plant);
    return plant;
}

// A is read first because its row count becomes n, against which the rows of B and the columns of
// C are then checked. The table is dereferenced without a test, as its row in the list marks it
// required.
void readPlantTable(TomlReader const& reader, toml::table const* table, DesignProblem& plant)
{
    toml::table const& system = *table;
    reader.onlyKeys(system, "in [plant]", {"A", "B", "C", "D", "dt"});
    toml::node const& nodeA = reader.required(system, "plant", "A", "the n x n system matrix");
    plant.A = reader.matrix(nodeA, "A");
    std::uint32_t const n = plant.A.rowCount();
    if (plant.A.columnCount() != n) {
        reader.fail(nodeA, shapeOfA(plant) + ": A must be square, n x n");
    }
    if (n > maxStates) {
        reader.fail(nodeA, shapeOfA(plant) + ": more than the limit of " +
                               std::to_string(maxStates) + " states");
    }

    toml::node const& nodeB = reader.required(system, "plant", "B", "the n x m input matrix");
    plant.B = reader.matrix(nodeB, "B");
    if (plant.B.rowCount() != n) {
        reader.fail(nodeB, "B is " + shapeText(plant.B) + ", but " + shapeOfA(plant) +
                               ": B needs " + counted(n, "row", "rows"));
    }
    if (plant.B.columnCount() > maxInputs) {
        reader.fail(nodeB, "B is " + shapeText(plant.B) + ": more than the limit of " +
                               std::to_string(maxInputs) + " inputs");
    }

    toml::node const* nodeC = system.get("C");
    // Without C the matrix keeps n columns but no rows, which the later readers see as zero
    // outputs. A C that is given has at least one row, because reader.matrix refuses an empty
    // array, so zero rows always means the key is absent.
    plant.C = Matrix<double>(0, n);
    if (nodeC != nullptr) {
        plant.C = reader.matrix(*nodeC, "C");
        if (plant.C.columnCount() != n) {
            reader.fail(*nodeC, "C is " + shapeText(plant.C) + ", but " + shapeOfA(plant) +
                                    ": C needs " + counted(n, "column", "columns"));
        }
        if (plant.C.rowCount() > maxOutputs) {
            reader.fail(*nodeC, "C is " + shapeText(plant.C) + ": more than the limit of " +
                                    std::to_string(maxOutputs) + " outputs");
        }
    }
    readDiscretePlantKeys(reader, system, plant);
}

// Works in two rounds: first the presence and shape of Q or Qy and of R, then symmetry and
// definiteness. A wrongly sized R is thus reported before an asymmetric Q.
void readWeightsTable(TomlReader const& reader, toml::table const* table, DesignProblem& plant)
{
    toml::table const& weights = *table;
    reader.onlyKeys(weights, "in [weights]", {"Q", "Qy", "R", "N"});
    toml::node const* nodeQ = weights.get("Q");
    toml::node const* nodeQy = weights.get("Qy");
    if (nodeQ != nullptr && nodeQy != nullptr) {
        toml::node const& second =
            nodeQ->source().begin < nodeQy->source().begin ? *nodeQy : *nodeQ;
        reader.fail(second, "[weights] has both Q and Qy: give exactly one of them");
    }
    if (nodeQ == nullptr && nodeQy == nullptr) {
        reader.fail(weights,
                    "[weights] has neither Q nor Qy: give exactly one of them, Q (n x n) to "
                    "weight the states or Qy (p x p) to weight the outputs");
    }
    if (nodeQ != nullptr) {
        plant.Q = squareWeight(reader, *nodeQ, "Q", plant.stateCount(), shapeOfA(plant));
    } else {
        // Tested before the shape, since a message asking for a 0 x 0 Qy would not tell the user
        // that C is what is missing.
        if (plant.outputCount() == 0) {
            reader.fail(*nodeQy,
                        "Qy weights the outputs, but [plant] has no C: give C, or weight the "
                        "states with Q");
        }
        plant.Qy =
            squareWeight(reader, *nodeQy, "Qy", plant.outputCount(), "C is " + shapeText(plant.C));
    }
    toml::node const& nodeR = reader.required(weights, "weights", "R", "the m x m input weight");
    plant.R = squareWeight(reader, nodeR, "R", plant.inputCount(), "B is " + shapeText(plant.B));
    if (nodeQ != nullptr) {
        checkWeight(reader, *nodeQ, "Q", plant.Q, false);
    } else {
        checkWeight(reader, *nodeQy, "Qy", plant.Qy, false);
        // Formed only once Qy has passed, so both branches leave an n x n plant.Q behind; plant.Qy
        // is filled in this branch alone.
        plant.Q = stateWeightOfOutputs(plant.C, plant.Qy);
    }
    checkWeight(reader, nodeR, "R", plant.R, true);
    readCrossWeight(reader, weights, plant);
}

// Reads x0, step and duration, then bounds the size of the run. The checks on step and duration
// come before runSize because it requires both to be positive and step to be the smaller.
void readSimulationTable(TomlReader const& reader, toml::table const* table, DesignProblem& plant)
{
    toml::table const& simulation = *table;
    reader.onlyKeys(simulation, "in [simulation]", {"x0", "step", "duration"});
    // A step of the reference starts from rest unless x0 says otherwise.
    toml::node const* const nodeX0 =
        plant.tracking
            ? simulation.get("x0")
            : &reader.required(simulation, "simulation", "x0", "the initial state, n numbers");
    // The node is null only with tracking and no x0. The vector then has n rows by construction,
    // so the count check below cannot fail and never dereferences the null node.
    plant.x0 =
        nodeX0 != nullptr ? reader.vector(*nodeX0, "x0") : Matrix<double>(plant.stateCount(), 1);
    if (plant.x0.rowCount() != plant.stateCount()) {
        reader.fail(*nodeX0, "x0 has " + counted(plant.x0.rowCount(), "number", "numbers") +
                                 ", but " + shapeOfA(plant) + ": x0 needs " +
                                 std::to_string(plant.stateCount()));
    }
    toml::node const& nodeStep = readRunStep(reader, simulation, plant);
    // Written as a negation so that NaN, for which any comparison is false, is refused along with
    // zero and negative values.
    if (!(plant.step > 0.0)) {
        reader.fail(nodeStep, "step must be positive, not " + shortestDecimal(plant.step));
    }
    toml::node const& nodeDuration =
        reader.required(simulation, "simulation", "duration", "the length of the run in seconds");
    plant.duration = reader.number(nodeDuration, "duration");
    if (!(plant.duration > 0.0)) {
        reader.fail(nodeDuration,
                    "duration must be positive, not " + shortestDecimal(plant.duration));
    }
    if (!(plant.step < plant.duration)) {
        reader.fail(nodeStep,
                    "step = " + shortestDecimal(plant.step) +
                        " must be smaller than duration = " + shortestDecimal(plant.duration));
    }
    // A tracking run has its integrators and references as states too, and
    // records the sample at t = 0 (response/closed_loop_run.hpp).
    std::uint32_t const trackingStates =
        plant.tracking ? plant.tracking->extraRunStates(plant.outputCount()) : 0;
    // The run is sized with the states it really simulates. A plant of 4 states and 2 outputs
    // under integral action adds 2 integrators and 2 references, so it is counted as 8 states.
    RunSize const size = runSize(plant.step, plant.duration, plant.stateCount() + trackingStates,
                                 plant.inputCount(), plant.outputCount());
    if (!size.excess.empty()) {
        reader.fail(nodeStep, size.excess);
    }
    plant.sampleCount = size.samples + (plant.tracking ? 1 : 0);
    // The extra sample can cross the limit by itself: 1,000,000 samples pass runSize, but with
    // tracking they become 1,000,001 and are refused here.
    if (plant.sampleCount > maxSteps) {
        reader.fail(nodeStep, "step = " + shortestDecimal(plant.step) +
                                  " and duration = " + shortestDecimal(plant.duration) + " make " +
                                  std::to_string(plant.sampleCount) +
                                  " samples with the one at t = 0, more than the limit of " +
                                  std::to_string(maxSteps));
    }
}

}  // namespace lqr::app

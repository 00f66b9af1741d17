/*
 * Turns the [estimator] table into plant.estimator, refusing the file at the node that breaks a
 * rule. Sizes flow one way: n comes from the plant, q from measured and w from G, and these three
 * fix the shapes of Qn, Rn, Nn and x0. Definiteness is judged once the covariances' shapes fit,
 * and the run's size last, because it depends on w, q and the seed. The checks count on
 * reader.fail not returning, since the code after each one uses the value as good.
 */
#include "app/design_file/estimator_table.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include "app/design_file/run_limits.hpp"
#include "app/text/value_text.hpp"
#include "design/estimator.hpp"
#include "design/weight_checks.hpp"

namespace lqr::app {

namespace {

using app::counted;

// The covariance's symmetry and definiteness: definite for Rn,
// semi-definite for Qn and the joint covariance.
void checkCovariance(TomlReader const& reader, toml::node const& node, std::string const& name,
                     Matrix<double> const& S, bool const definite)
{
    WeightCheck const check = definite ? checkPositiveDefinite(S) : checkPositiveSemiDefinite(S);
    if (check.passes()) {
        return;
    }
    // The row and column of the check are read only for this verdict, where they point at the pair
    // S(i, j) and S(j, i) that differ; the other failures are explained by the smallest
    // eigenvalue.
    if (check.verdict == WeightCheck::Verdict::notSymmetric) {
        int const i = static_cast<int>(check.row);
        int const j = static_cast<int>(check.column);
        reader.fail(node, name + " is not symmetric: " +
                              app::indexed(app::indexed(name, check.row), check.column) + " = " +
                              app::shortestDecimal(S(i, j)) + ", but " +
                              app::indexed(app::indexed(name, check.column), check.row) + " = " +
                              app::shortestDecimal(S(j, i)));
    }
    std::string const kind = definite ? "positive definite" : "positive semi-definite";
    std::string why = "its smallest eigenvalue is " + app::sixDigits(check.smallestEigenvalue);
    // A definite matrix has to clear the rounding bound, not just 0, so Rn can fail with a
    // positive smallest eigenvalue. Without this addition the message would show a positive number
    // as the reason for not being positive definite.
    if (definite && check.smallestEigenvalue > 0.0) {
        why += ", within rounding of 0 (at most " + app::sixDigits(check.bound) + ")";
    }
    reader.fail(node, name + " is not " + kind + ": " + why);
}

// The matrix of the key, rows x columns; what explains the shape.
Matrix<double> shapedMatrix(TomlReader const& reader, toml::node const& node,
                            std::string const& name, std::uint32_t const rows,
                            std::uint32_t const columns, std::string const& what)
{
    Matrix<double> M = reader.matrix(node, name);
    if (M.rowCount() != rows || M.columnCount() != columns) {
        reader.fail(node, name + " is " + shapeText(M) + ", but " + what + ": " + name +
                              " needs to be " + std::to_string(rows) + " x " +
                              std::to_string(columns));
    }
    return M;
}

// measured: the names of measured states, each once (their indices into
// states), or a q x n matrix.
Matrix<double> measurementMatrix(TomlReader const& reader, toml::node const& node,
                                 DesignProblem const& plant, std::vector<std::uint32_t>& states)
{
    std::uint32_t const n = plant.stateCount();
    toml::array const* list = node.as_array();
    // The first element alone picks the form: ["q", 1] is taken as names and refused at the 1,
    // while [1, "q"], an empty list or a value that is no array goes to the matrix reader, which
    // reports on it.
    if (list == nullptr || list->empty() || !list->front().is_string()) {
        Matrix<double> Cm = reader.matrix(node, "measured");
        if (Cm.columnCount() != n) {
            reader.fail(node, "measured is " + shapeText(Cm) + ", but A is " + shapeText(plant.A) +
                                  ": a measurement matrix needs " +
                                  counted(n, "column", "columns"));
        }
        // Only a matrix needs this limit on its rows; a list of names cannot give more than n of
        // them, since each state may appear once.
        if (Cm.rowCount() > maxOutputs) {
            reader.fail(node, "measured is " + shapeText(Cm) + ": more than the limit of " +
                                  std::to_string(maxOutputs) + " measurements");
        }
        return Cm;
    }
    for (toml::node const& item : *list) {
        std::optional<std::string> const name = item.value<std::string>();
        if (!name) {
            reader.fail(item, std::string("measured must be the names of states (strings) or a "
                                          "matrix, not a list that holds ") +
                                  typeName(item));
        }
        // n marks "not found", as valid indices end at n - 1. The loop needs no break:
        // readNamesTable has already made the state names distinct, so at most one matches.
        std::uint32_t found = n;
        for (std::uint32_t i = 0; i < n; ++i) {
            if (plant.names.states[i] == *name) {
                found = i;
            }
        }
        if (found == n) {
            std::string known;
            for (std::uint32_t i = 0; i < n; ++i) {
                known += (i == 0 ? "" : ", ") + plant.names.states[i];
            }
            reader.fail(item, "measured names \"" + *name + "\", which is not a state: the " +
                                  "states are " + known);
        }
        // A state named twice would give C_m two equal rows, so repeats are refused by index.
        for (std::uint32_t const earlier : states) {
            if (earlier == found) {
                reader.fail(item, "measured names the state \"" + *name + "\" twice");
            }
        }
        states.push_back(found);
    }
    // Row k holds a single 1 in the column of the k-th named state. With states x1, x2, x3 and
    // measured = ["x3", "x1"], states is {2, 0} and the rows are (0 0 1) and (1 0 0).
    Matrix<double> Cm(static_cast<unsigned>(states.size()), n);
    for (std::size_t k = 0; k < states.size(); ++k) {
        Cm(static_cast<int>(k), static_cast<int>(states[k])) = 1.0;
    }
    return Cm;
}

}  // namespace

// Needs the plant's matrices, state names, step, duration and tracking to be filled in already.
// Without a table plant.estimator stays empty, which the readers of the estimates' and
// measurements' names take as "no estimator".
void readEstimatorTable(TomlReader const& reader, toml::table const* table, DesignProblem& plant)
{
    if (table == nullptr) {
        return;
    }
    toml::table const& estimator = *table;
    reader.onlyKeys(estimator, "in [estimator]",
                    {"measured", "G", "Qn", "Rn", "Nn", "x0", "noise_seed"});
    std::uint32_t const n = plant.stateCount();
    std::string const shapeOfA = "A is " + shapeText(plant.A);

    EstimatorProblem problem;
    toml::node const& nodeMeasured = reader.required(
        estimator, "estimator", "measured", "the names of the measured states or a q x n matrix");
    // Also fills problem.measuredStates, which stays empty when the file gives a matrix; the
    // default measurement names depend on that difference.
    problem.Cm = measurementMatrix(reader, nodeMeasured, plant, problem.measuredStates);
    std::uint32_t const q = problem.Cm.rowCount();
    std::string const shapeOfCm =
        "there " + std::string(q == 1 ? "is " : "are ") + counted(q, "measurement", "measurements");

    toml::node const* nodeG = estimator.get("G");
    if (nodeG != nullptr) {
        problem.noise.G = reader.matrix(*nodeG, "G");
        if (problem.noise.G.rowCount() != n) {
            reader.fail(*nodeG, "G is " + shapeText(problem.noise.G) + ", but " + shapeOfA +
                                    ": G needs " + counted(n, "row", "rows"));
        }
        if (problem.noise.G.columnCount() > maxStates) {
            reader.fail(*nodeG, "G is " + shapeText(problem.noise.G) + ": more than the limit of " +
                                    std::to_string(maxStates) + " noise inputs");
        }
    } else {
        problem.noise.G = identityMatrix(n);
    }
    // w is known only now, from G's columns. With n = 4, a 4 x 1 G and two measurements, Qn must
    // be 1 x 1, Rn 2 x 2 and Nn 1 x 2; without G, w is n and Qn must be 4 x 4.
    std::uint32_t const w = problem.noise.G.columnCount();
    std::string const shapeOfG = nodeG != nullptr
                                     ? "G is " + shapeText(problem.noise.G)
                                     : "G is the identity, " + shapeText(problem.noise.G);

    toml::node const& nodeQn =
        reader.required(estimator, "estimator", "Qn", "the w x w covariance of the process noise");
    problem.noise.Qn = shapedMatrix(reader, nodeQn, "Qn", w, w, shapeOfG);
    toml::node const& nodeRn = reader.required(estimator, "estimator", "Rn",
                                               "the q x q covariance of the measurement noise");
    problem.noise.Rn = shapedMatrix(reader, nodeRn, "Rn", q, q, shapeOfCm);
    toml::node const* nodeNn = estimator.get("Nn");
    if (nodeNn != nullptr) {
        problem.noise.Nn =
            shapedMatrix(reader, *nodeNn, "Nn", w, q, shapeOfG + ", and " + shapeOfCm);
    }
    // These follow all the shape checks because the joint covariance is put together from blocks
    // that have to fit each other.
    checkCovariance(reader, nodeQn, "Qn", problem.noise.Qn, false);
    checkCovariance(reader, nodeRn, "Rn", problem.noise.Rn, true);
    // Without Nn the joint matrix is block diagonal, so it is semi-definite whenever Qn and Rn
    // pass. With Nn it can fail although both pass: Qn = 1, Rn = 1 and Nn = 2 give the eigenvalues
    // 3 and -1. The error is therefore placed at Nn.
    if (nodeNn != nullptr) {
        checkCovariance(reader, *nodeNn, "the joint covariance [[Qn, Nn], [Nn^T, Rn]]",
                        jointNoiseCovariance(problem.noise), false);
    }

    problem.x0 = Matrix<double>(n, 1);
    if (toml::node const* nodeX0 = estimator.get("x0")) {
        problem.x0 = reader.vector(*nodeX0, "x0");
        if (problem.x0.rowCount() != n) {
            reader.fail(*nodeX0, "x0 has " + counted(problem.x0.rowCount(), "number", "numbers") +
                                     ", but " + shapeOfA + ": the estimator's x0 needs " +
                                     std::to_string(n));
        }
    }

    if (toml::node const* nodeSeed = estimator.get("noise_seed")) {
        // value_exact converts nothing, so 5.0 is refused as a float rather than read as 5. TOML
        // integers are signed 64-bit, hence the separate test for a negative seed before the cast.
        std::optional<std::int64_t> const seed = nodeSeed->value_exact<std::int64_t>();
        if (!nodeSeed->is_integer() || !seed || *seed < 0) {
            reader.fail(*nodeSeed,
                        std::string("noise_seed must be an integer from 0 on, not ") +
                            (nodeSeed->is_integer() ? "a negative one" : typeName(*nodeSeed)));
        }
        // Zero is a valid seed: whether the run is noisy depends on the optional being set, not on
        // its value.
        problem.noiseSeed = static_cast<std::uint64_t>(*seed);
    }

    // The LQG run integrates 2n states with the inputs (u; w; v) when noisy,
    // and with [tracking] the integrators and references too.
    std::uint32_t const runInputs = plant.inputCount() + (problem.noiseSeed ? w + q : 0);
    std::uint32_t const trackingStates =
        plant.tracking ? plant.tracking->extraRunStates(plant.outputCount()) : 0;
    std::uint32_t const runStates = 2 * n + trackingStates;
    // For n = 4, one input, w = 1, q = 2, a seed and no tracking, this asks for a run of 8 states
    // and 1 + 1 + 2 = 4 inputs; without the seed the inputs are 1.
    RunSize const size =
        runSize(plant.step, plant.duration, runStates, runInputs, plant.outputCount());
    if (!size.excess.empty()) {
        reader.fail(estimator,
                    "the LQG run of " + counted(runStates, "state", "states") +
                        (plant.tracking ? " (the plant's, the estimator's and the tracking law's): "
                                        : " (the plant's and the estimator's): ") +
                        size.excess);
    }
    // Assigned only after every check, so plant never holds a half-read estimator.
    plant.estimator = std::move(problem);
}

}  // namespace lqr::app

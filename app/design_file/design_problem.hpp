// DesignProblem: what a design file asks for, as the pipeline's steps take it
// (app/pipeline/pipeline.hpp): the matrices of the design, the settings of the
// closed-loop run and the names of the columns. The tables of the file fill
// it (app/design_file/schema.hpp); a table the format gains adds its members here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/design_file/estimator_problem.hpp"
#include "app/design_file/tracking_problem.hpp"
#include "matrix/matrix.hpp"

namespace lqr::app {

// The largest plant: the design works on the 2n x 2n Hamiltonian (its
// real Schur form) at a cost that grows as n^3; 256 states take about a
// second, and ordinary plants have a few dozen states at most.
inline constexpr std::uint32_t maxStates = 256;
// Inputs and outputs are as many as the states at most: each is a column of
// the response and a row or column of the products of every step.
inline constexpr std::uint32_t maxInputs = maxStates;
inline constexpr std::uint32_t maxOutputs = maxStates;

// The [design] table: how the regulator is designed.
enum class DesignTime { continuous, discrete };
// The cost of a discrete design: "per-step", Q, R and N weigh the samples (as dlqr);
// "sampled", the continuous cost integrated over each period (as lqrd).
enum class DiscreteCost { perStep, sampled };

struct DesignSettings {
    DesignTime time = DesignTime::continuous;
    // The sample time of a continuous plant designed in discrete time; 0 otherwise.
    double sampleTime = 0.0;
    DiscreteCost cost = DiscreteCost::perStep;
};

// The labels of the columns.
struct Names {
    std::vector<std::string> states;
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
    // The estimates of the states, "<state>_hat", with an [estimator] table;
    // empty without one.
    std::vector<std::string> estimates;
    // The labels of the estimator's measurements, one per row of C_m, with an
    // [estimator] table: [names]' measurements, or the names of the measured
    // states, or m1 .. mq for a measurement matrix; empty without one. They
    // name no column.
    std::vector<std::string> measurements;
    // The columns of the response after the outputs, with a [tracking]
    // table: "xi(<output>)" per output with integral action, then
    // "r(<output>)" per output (app/design_file/names.hpp); empty without.
    std::vector<std::string> extraColumns;
};

struct DesignProblem {
    // [plant]
    Matrix<double> A{0, 0};
    Matrix<double> B{0, 0};
    // p x n; 0 x n when the file has no C.
    Matrix<double> C{0, 0};
    // p x m, or 0 x 0 when the file has no D: the outputs are y = C x + D u.
    Matrix<double> D{0, 0};
    // The sample time of a discrete-time plant x[k+1] = A x[k] + B u[k]; 0 for a
    // continuous plant.
    double dt = 0.0;
    // [weights]: the state weight, the file's Q or (C^T Qy) C formed from its
    // Qy; the file's Qy, or 0 x 0 when the file gives Q; R, the file's R (plus
    // D^T Qy D for an output weight with D).
    Matrix<double> Q{0, 0};
    Matrix<double> Qy{0, 0};
    Matrix<double> R{0, 0};
    // The cross weight of the cost x'Qx + u'Ru + 2x'Nu, n x m: the file's N (plus
    // C^T Qy D for an output weight with D); 0 x 0 when there is none.
    Matrix<double> N{0, 0};
    // [design]; whether the file has the table.
    DesignSettings design;
    bool hasDesignTable = false;
    // [simulation]: x0 is n x 1.
    Matrix<double> x0{0, 0};
    double step = 0.0;
    double duration = 0.0;
    // The number of samples of the run (closedLoopSampleCount), counted when
    // the run's size is checked against its limits (app/design_file/run_limits.hpp).
    std::size_t sampleCount = 0;
    // [names], or the defaults x1 .. xn, u1 .. um, y1 .. yp.
    Names names;
    // [estimator], when the file has one.
    std::optional<EstimatorProblem> estimator;
    // [tracking], when the file has the table.
    std::optional<TrackingProblem> tracking;

    std::uint32_t stateCount() const { return A.rowCount(); }
    std::uint32_t inputCount() const { return B.columnCount(); }
    std::uint32_t outputCount() const { return C.rowCount(); }
    bool hasCrossWeight() const { return N.rowCount() != 0; }
    bool isDiscretePlant() const { return dt > 0.0; }
    bool isDiscreteDesign() const { return design.time == DesignTime::discrete; }
    // The sample time of a discrete design: dt for a discrete plant, else [design]'s.
    double sampleTime() const { return isDiscretePlant() ? dt : design.sampleTime; }
    // Whether the file uses a key beyond the continuous regulator's (D, dt, N,
    // [design]): then the results describe the design (JSON "design").
    bool usesDesignKeys() const
    {
        return D.rowCount() != 0 || isDiscretePlant() || hasCrossWeight() || hasDesignTable;
    }
};

// The state weight of an output weight, Q = (C^T Qy) C, associated in this
// order as the built-in aircraft forms it (app/built_in/aircraft_model.hpp).
Matrix<double> stateWeightOfOutputs(Matrix<double> const& C, Matrix<double> const& Qy);

// An error of the design file; its text is one line, "FILE:LINE:COLUMN: what
// is wrong, and what was expected", or "FILE: ..." where there is no
// position (a missing table, an unreadable file).
class DesignFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace lqr::app

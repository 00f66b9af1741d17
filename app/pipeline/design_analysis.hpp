// The analysis step of the pipeline: how robust a verified design's loop is
// and how its open and closed loops move.
//
//   DesignAnalysis a = analyseLoop(analysedLoopOf(loop, L), needs);
//
// L is the loop broken at the plant input (loopAtInput, system/closed_loop.hpp),
// on the unit circle for a discrete design, loop the closed loop the run
// takes. A loop with an estimator is analysed in the separated states of its
// estimation error (system/separated_states.hpp), where its closed loop is
// block triangular and its poles are those of its blocks to their last
// digits; the closed loop's modes' states are taken back to the loop's own. Its margins
// (analysis/margins.hpp), the modes of the open loop, L's own states (the plant's, and the
// controller's: estimates, integrators), and of the closed loop (analysis/modes.hpp), and for the
// plots each input's loop L_i sampled on a logarithmic grid around its
// crossings, and the finite zeros of each L_i (analysis/zeros.hpp): each
// only where the report asks for it (needs).
//
// Throws DesignError when the analysis cannot judge the loop (its closed
// loop is not stable to the analysis's own eigenvalues, a design at the edge
// of stability), with the reason; MatrixException as the eigen solvers do.
#pragma once

#include <optional>
#include <vector>

#include "analysis/margins.hpp"
#include "analysis/modes.hpp"
#include "matrix/matrix.hpp"
#include "system/closed_loop.hpp"
#include "system/state_space.hpp"

namespace lqr::app {

// L_i at the frequencies w (rad/s), ascending.
struct LoopResponseSamples {
    std::vector<double> frequency;
    std::vector<Complex<double>> value;
};

struct DesignAnalysis {
    // 0 for a continuous design, else its sample time.
    double sampleTime = 0.0;
    // Absent for a plant without inputs.
    std::optional<LoopMargins> margins;
    // Per input, for the plots of the loops.
    std::vector<LoopResponseSamples> loopResponses;
    // Per input, with the responses: the finite zeros of L_i (z for a
    // discrete design), by magnitude.
    std::vector<std::vector<Complex<double>>> loopZeros;
    std::vector<Mode> openLoop;
    std::vector<Mode> closedLoop;
};

// The points of each loop's sampled response.
inline constexpr std::size_t loopResponsePoints = 400;

// What a report reads of the analysis: the text report the margins and the
// modes, the JSON result all of it with the loops' sampled responses and
// zeros, the CSV none of it.
struct AnalysisNeeds {
    bool margins = true;
    bool loopResponses = true;
    bool modes = true;
};

// The loop as the analysis takes it: the closed loop's matrix and the loop
// broken at the plant input in the same states, for the margins; where those
// are not the loop's own, the map of the closed loop's state vectors back to
// them (empty: the loop's own states); and the loop at the input in its own
// states, whose modes are the open loop's (block triangular there: the plant
// does not see the controller).
struct AnalysedLoop {
    Matrix<double> closedLoop{0, 0};
    StateSpace atInput;
    StateVectors toStates;
    Matrix<double> openLoop{0, 0};
};

// The loop and its loop at the input as the analysis takes them: in the
// separated states where the loop has estimates.
AnalysedLoop analysedLoopOf(ClosedLoop const& loop, StateSpace const& atInput);

// The loop's own states: closed the loop at the input, L.
AnalysedLoop analysedLoopOf(StateSpace const& atInput);

DesignAnalysis analyseLoop(AnalysedLoop const& loop, AnalysisNeeds const& needs = {});

}  // namespace lqr::app

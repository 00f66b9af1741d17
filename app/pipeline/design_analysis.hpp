// The analysis step of the pipeline: how robust a verified design's loop is
// and how its open and closed loops move.
//
//   DesignAnalysis a = analyseDesign(A, B, F, sampleTime);
//
// The loop is the state feedback's, broken at the plant input,
// L = F (sI - A)^-1 B (stateFeedbackLoop, analysis/loop.hpp), on the unit
// circle for a discrete design (sampleTime > 0, A and B the discrete pair).
// Its margins (analysis/margins.hpp), the modes of A and of A - B F
// (analysis/modes.hpp), and for the plots each input's loop L_i sampled on a
// logarithmic grid around its crossings.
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
    std::vector<Mode> openLoop;
    std::vector<Mode> closedLoop;
};

// The points of each loop's sampled response.
inline constexpr std::size_t loopResponsePoints = 400;

DesignAnalysis analyseDesign(Matrix<double> const& A, Matrix<double> const& B,
                             Matrix<double> const& F, double sampleTime = 0.0);

// The same for the observer-based (LQG) controller u = -F xh with the
// estimator gain K on the measurements Cm (the predictor gain of a discrete
// design): the loop is the controller's, broken at the plant input
// (observerLoop, analysis/loop.hpp), whose margins have none of the state
// feedback's guarantees; the closed-loop modes are the 2n of the plant and
// the estimator together.
DesignAnalysis analyseObserverDesign(Matrix<double> const& A, Matrix<double> const& B,
                                     Matrix<double> const& Cm, Matrix<double> const& F,
                                     Matrix<double> const& K, double sampleTime = 0.0);

// The same for the observer-based controller with integral action,
// u = -Kx xh - Ki xi (integralObserverLoop, analysis/loop.hpp), on the plant
// A augmented by the integrators as Aa, Ba, with Kz = [Kx Ki]: the
// closed-loop modes are the 2n + p of the plant, the estimator and the
// integrators; the open-loop modes those of the plant A.
DesignAnalysis analyseIntegralObserverDesign(Matrix<double> const& A, Matrix<double> const& Aa,
                                             Matrix<double> const& Ba, Matrix<double> const& Cm,
                                             Matrix<double> const& Kz, Matrix<double> const& K,
                                             double sampleTime = 0.0);

}  // namespace lqr::app

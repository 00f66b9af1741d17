// The pipeline's steps (app/pipeline/pipeline.hpp) for discrete time and the general cost:
//
//  - discreteDesignStep: the discrete design of the design file's problem. A discrete
//    plant (dt) is designed as it is; a continuous one is sampled with a zero-order
//    hold at [design]'s sample_time (matrix/discretisation.hpp), with the weights per
//    step or, for cost = "sampled", the continuous cost integrated over each period;
//    then designDiscreteRegulator, which verifies the design before it returns it.
//  - sampledRunStep: the sampled loop x[k+1] = Ad x[k] + Bd u[k], u[k] = -F x[k], from
//    x0 at each sample (response/sampled_run.hpp).
//  - outputMatrix: C, or C - D F when the plant has D, the outputs of the loop u = -F x.
//  - noContinuousDesign: the empty continuous design of a result whose design is
//    discrete (DesignResult::discrete holds it): no P, F or poles.
#pragma once

#include "app/design_file/design_problem.hpp"
#include "app/pipeline/discrete_result.hpp"
#include "design/regulator.hpp"
#include "response/closed_loop_run.hpp"

namespace lqr::app {

DiscreteResult discreteDesignStep(DesignProblem const& plant);
ClosedLoopResponse sampledRunStep(DesignProblem const& plant, DiscreteResult const& discrete);
Matrix<double> outputMatrix(DesignProblem const& plant, Matrix<double> const& F);
RegulatorDesign noContinuousDesign();

// ln(z) / T for each pole z (n x 1): ln |z| + i arg z over T.
Matrix<Complex<double>> continuousEquivalents(Matrix<Complex<double>> const& z, double T);

}  // namespace lqr::app

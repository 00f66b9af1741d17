/*
 * Reduces a design problem to one sampled problem Ad, Bd, Q, R, N, by one of three routes, so that
 * the code after the branch no longer asks where the matrices came from. The regulator is designed
 * on that problem, and its verified poles are mapped to continuous time to find the one the sample
 * time is longest against. The sampled run takes its matrices and gain from the same result, so
 * the design has to come first.
 */
#include "app/pipeline/discrete_step.hpp"

#include <cmath>

#include "app/text/value_text.hpp"
#include "design/design_error.hpp"
#include "design/tracking.hpp"
#include "matrix/discretisation.hpp"
#include "response/sampled_run.hpp"

namespace lqr::app {

// atan2 keeps the angle within [-pi, pi], so an oscillation above half the sampling rate comes
// back as its slower alias. With T = 0.1, z = 0.5i gives ln 0.5 / 0.1 = -6.93 and (pi / 2) / 0.1 =
// 15.7 rad/s.
Matrix<Complex<double>> continuousEquivalents(Matrix<Complex<double>> const& z, double const T)
{
    Matrix<Complex<double>> s(z.rowCount(), 1);
    for (int k = 0; k < static_cast<int>(z.rowCount()); ++k) {
        Complex<double> const p = z(k, 0);
        s(k, 0) = Complex<double>(std::log(std::hypot(p.re, p.im)) / T, std::atan2(p.im, p.re) / T);
    }
    return s;
}

DiscreteResult discreteDesignStep(DesignProblem const& plant)
{
    DiscreteResult result;
    result.sampleTime = plant.sampleTime();
    result.cost = plant.design.cost;
    result.discretised = !plant.isDiscretePlant();
    result.Q = plant.Q;
    result.R = plant.R;
    result.N = plant.N;
    if (plant.isDiscretePlant()) {
        result.Ad = plant.A;
        result.Bd = plant.B;
    } else if (plant.design.cost == DiscreteCost::sampled) {
        // Integrating the cost over a period changes all three weights, and may give a cross term
        // N where the file had none, so the copies made above are replaced.
        SampledCost const c =
            sampledCost(plant.A, plant.B, plant.Q, plant.R, plant.N, result.sampleTime);
        result.Ad = c.Ad;
        result.Bd = c.Bd;
        result.Q = c.Q;
        result.R = c.R;
        result.N = c.N;
    } else {
        ZeroOrderHold const zoh = zeroOrderHold(plant.A, plant.B, result.sampleTime);
        result.Ad = zoh.Ad;
        result.Bd = zoh.Bd;
    }
    // Tested before the design, so that an overflow is named as one instead of surfacing inside
    // the Riccati solution: a plant pole at 1000 with T = 1 already asks for e^1000.
    if (!allFinite(result.Ad) || !allFinite(result.Bd) || !allFinite(result.Q) ||
        !allFinite(result.R) || !allFinite(result.N)) {
        throw DesignError("the plant sampled at " + app::shortestDecimal(result.sampleTime) +
                          " s overflows: e^(A T) is beyond the range of doubles");
    }
    result.design = designDiscreteRegulator(result.Ad, result.Bd, result.Q, result.R, result.N);
    result.continuousPoles =
        continuousEquivalents(result.design.verification.closedLoopPoles, result.sampleTime);
    for (int k = 0; k < static_cast<int>(result.continuousPoles.rowCount()); ++k) {
        Complex<double> const s = result.continuousPoles(k, 0);
        double const speed = std::hypot(s.re, s.im) * result.sampleTime;
        // A pole z = 0 has infinite speed and wins, which makes sampleTimeIsLong() true; of
        // equally fast poles, such as a conjugate pair, the first stays.
        if (k == 0 || speed > result.fastestPoleTimesSampleTime) {
            result.fastestPole = s;
            result.fastestPoleTimesSampleTime = speed;
        }
    }
    return result;
}

ClosedLoopResponse sampledRunStep(DesignProblem const& plant, DiscreteResult const& discrete)
{
    return runSampledLoop(discrete.Ad, discrete.Bd, plant.C, plant.D, discrete.design.F, plant.x0,
                          discrete.sampleTime, plant.duration);
}

RegulatorDesign noContinuousDesign()
{
    return {Matrix<double>(0, 0),
            Matrix<double>(0, 0),
            RiccatiMethod::schur,
            DesignVerification{0.0, 0.0, 0.0, 0.0, 0.0, 0.0, Matrix<Complex<double>>(0, 1)},
            {},
            0.0};
}

Matrix<double> outputMatrix(DesignProblem const& plant, Matrix<double> const& F)
{
    if (plant.D.rowCount() == 0) {
        return plant.C;
    }
    return sum(plant.C, negated(plant.D * F));
}

}  // namespace lqr::app

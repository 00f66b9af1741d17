// DiscreteResult: the discrete-time design of a design file's problem, made by the
// discrete design step (app/pipeline/discrete_step.hpp) when the design is discrete: the plant
// and weights of the discrete problem, the verified design, and its closed-loop poles
// as the equivalent continuous poles ln(z)/T with the check of the sample time against
// the fastest of them.
#pragma once

#include "app/design_file/design_problem.hpp"
#include "design/discrete_regulator.hpp"
#include "matrix/matrix.hpp"

namespace lqr::app {

// The sample time is long against a closed-loop pole s when |s| T exceeds this: fewer
// than 20 samples in 2 pi / |s|, the least sampling rate for a loop of that speed in
// the rule of thumb of G. F. Franklin, J. D. Powell and M. L. Workman, "Digital Control
// of Dynamic Systems", 3rd ed. (1998), chapter 11 (20 to 40 times the bandwidth).
inline constexpr double longSampleTimeLimit = 2.0 * 3.14159265358979323846 / 20.0;

struct DiscreteResult {
    double sampleTime = 0.0;
    DiscreteCost cost = DiscreteCost::perStep;
    // Whether A and B were discretised (a continuous plant); otherwise Ad and Bd are the
    // file's A and B.
    bool discretised = false;
    // The problem that was designed: x[k+1] = Ad x[k] + Bd u[k], the cost sum of
    // x'Qx + u'Ru + 2x'Nu (N 0 x 0 for none).
    Matrix<double> Ad{0, 0};
    Matrix<double> Bd{0, 0};
    Matrix<double> Q{0, 0};
    Matrix<double> R{0, 0};
    Matrix<double> N{0, 0};
    DiscreteRegulatorDesign design;
    // ln(z) / T of each closed-loop pole z, n x 1 (the principal logarithm; z = 0 gives a
    // real part of minus infinity).
    Matrix<Complex<double>> continuousPoles{0, 0};
    // The pole of largest |s| and |s| T.
    Complex<double> fastestPole;
    double fastestPoleTimesSampleTime = 0.0;

    bool sampleTimeIsLong() const { return !(fastestPoleTimesSampleTime <= longSampleTimeLimit); }
};

}  // namespace lqr::app

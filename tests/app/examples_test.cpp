// The design files of examples/: each designs, passes verification and
// regulates in its run; the aircraft file gives the built-in P and F bit for
// bit and the built-in report's numbers, with its output C x within rounding
// of the built-in theta - w / 830.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "app/built_in/aircraft_model.hpp"
#include "app/design_file/design_file.hpp"
#include "app/pipeline/pipeline.hpp"
#include "app/reports/reports.hpp"
#include "design/regulator.hpp"
#include "design/riccati.hpp"
#include "design/tracking.hpp"
#include "matrix/matrix.hpp"
#include "support/aircraft_problem.hpp"
#include "support/golden_text.hpp"
#include "support/matrix_differences.hpp"
#include "support/matrix_test_support.hpp"

namespace {

using lqr::Matrix;
using lqr::app::DesignResult;
using lqr::test::elementsOf;

std::vector<std::string> const exampleFiles = {
    "aircraft_discrete_100ms.toml",
    "aircraft_discrete_10ms.toml",
    "aircraft_flight_path_hold.toml",
    "aircraft_flight_path_hold_discrete.toml",
    "aircraft_longitudinal.toml",
    "aircraft_lqg.toml",
    "aircraft_pitch.toml",
    "aircraft_pitch_lqg.toml",
    "boeing747_lateral.toml",
    "cart_pole.toml",
    "dc_motor_speed.toml",
    "delayed_double_integrator.toml",
    "double_integrator.toml",
    "quadrotor_hover.toml",
};

std::string examplePath(std::string const& name)
{
    return std::string(AIRCRAFT_LQR_EXAMPLES) + "/" + name;
}

TEST(Examples, TheListNamesEveryPlantFileOfTheFolder)
{
    std::vector<std::string> found;
    for (auto const& entry : std::filesystem::directory_iterator(AIRCRAFT_LQR_EXAMPLES)) {
        if (entry.path().extension() == ".toml") {
            found.push_back(entry.path().filename().string());
        }
    }
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, exampleFiles);
}

// x^T P x.
double lyapunov(Matrix<double> const& P, std::vector<double> const& x)
{
    double v = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        for (std::size_t j = 0; j < x.size(); ++j) {
            v += x[i] * P(static_cast<int>(i), static_cast<int>(j)) * x[j];
        }
    }
    return v;
}

// The steady state of a tracking loop and the P of its design: for a
// reference gain x = -(A - B F)^-1 B Nbar r under the regulator's P, with
// integral action z = [x; xi] = -(Az - Bz Kz)^-1 [0; r] under the augmented P.
struct TrackingSteadyState {
    std::vector<double> z;
    Matrix<double> P;
};

TrackingSteadyState trackingSteadyState(DesignResult const& result)
{
    lqr::StateSpace const& plant = result.plant.system;
    lqr::app::TrackingResult const& t = *result.tracking;
    Matrix<double> const& r = result.problem.tracking->reference;
    std::uint32_t const n = plant.stateCount();
    bool const discrete = plant.isDiscrete();
    if (t.referenceGain) {
        // x = (I - (Ad - Bd F))^-1 Bd Nbar r, or -(A - B F)^-1 B Nbar r.
        Matrix<double> const& F = result.regulator->F();
        Matrix<double> system = discrete ? lqr::identityMatrix(n) : lqr::negated(plant.A);
        if (discrete) {
            system += lqr::negated(plant.A);
        }
        system += plant.B * F;
        Matrix<double> const drive = plant.B * (t.referenceGain->Nbar * r);
        return {elementsOf(lqr::LuDecomposition(system).solve(drive)), result.regulator->P()};
    }
    // z = (I - (Az - Bz Kz))^-1 [0; T r] for the discrete integrators, or
    // -(Az - Bz Kz)^-1 [0; r].
    lqr::Regulator const& d = t.integralAction->augmented;
    lqr::IntegralAugmentation const z =
        discrete ? lqr::discreteIntegralAugmentation(plant.A, plant.B, plant.C,
                                                     Matrix<double>(0, 0), plant.sampleTime)
                 : lqr::integralAugmentation(plant.A, plant.B, plant.C, Matrix<double>(0, 0));
    Matrix<double> system = discrete ? lqr::identityMatrix(z.A.rowCount()) : lqr::negated(z.A);
    if (discrete) {
        system += lqr::negated(z.A);
    }
    system += z.B * d.F();
    Matrix<double> drive(z.A.rowCount(), 1);
    for (std::uint32_t k = 0; k < plant.outputCount(); ++k) {
        drive(static_cast<int>(n + k), 0) =
            (discrete ? plant.sampleTime : 1.0) * r(static_cast<int>(k), 0);
    }
    return {elementsOf(lqr::LuDecomposition(system).solve(drive)), d.P()};
}

class ExampleDesign : public testing::TestWithParam<std::string> {};

TEST_P(ExampleDesign, VerifiesAndRegulatesItsRun)
{
    lqr::app::DesignProblem plant = lqr::app::readDesignFile(examplePath(GetParam()));
    std::vector<double> const x0 = elementsOf(plant.x0);
    std::size_t const samples = plant.sampleCount;
    std::optional<DesignResult> designed;
    try {
        designed = lqr::app::designAndRun(std::move(plant));
    } catch (std::exception const& e) {
        FAIL() << "the design failed: " << e.what();
    }
    DesignResult const& result = *designed;
    EXPECT_TRUE(std::visit([](auto const& d) { return d.verification.passes(); },
                           result.regulator->design));
    lqr::ClosedLoopResponse const& run = result.response;
    ASSERT_EQ(run.sampleCount(), samples);
    for (double const v : run.values) {
        ASSERT_TRUE(std::isfinite(v));
    }
    // x^T P x is the cost still to come from x, which the optimal regulator
    // can only lower: it ends below where it started. A tracking loop does
    // the same for its distance from the steady state it tracks.
    std::vector<double> first = x0;
    std::vector<double> last;
    for (std::uint32_t i = 0; i < run.stateCount; ++i) {
        last.push_back(run.value(samples - 1, 1 + i));
    }
    // A discrete design's P is the cost to come from x[k] in the same way.
    Matrix<double> P = result.regulator->P();
    if (result.tracking) {
        TrackingSteadyState const steady = trackingSteadyState(result);
        P = steady.P;
        // The integrators follow the outputs in the extra columns; they
        // start at 0.
        std::size_t const integrators = steady.z.size() - run.stateCount;
        for (std::size_t k = 0; k < integrators; ++k) {
            first.push_back(0.0);
            last.push_back(
                run.value(samples - 1, 1 + run.stateCount + run.inputCount + run.outputCount + k));
        }
        for (std::size_t i = 0; i < steady.z.size(); ++i) {
            first[i] -= steady.z[i];
            last[i] -= steady.z[i];
        }
    }
    EXPECT_LT(lyapunov(P, last), lyapunov(P, first));
}

// The same regulator in other units: x' = T x with T = diag(10^k), k from
// -3 to 3 in three patterns, gives the plant (T A T^-1, T B) and the weight
// T^-1 Q T^-1, whose solution is T^-1 P T^-1 and whose gain is F T^-1.
// Carried back, P and F agree with the design in the file's units within
// the two designs' error estimates.
TEST_P(ExampleDesign, GivesTheSameRegulatorInOtherUnits)
{
    lqr::app::DesignProblem const plant = lqr::app::readDesignFile(examplePath(GetParam()));
    lqr::RegulatorDesign const d = lqr::designRegulator(plant.A, plant.B, plant.Q, plant.R);
    int const n = static_cast<int>(plant.A.rowCount());
    int const m = static_cast<int>(plant.B.columnCount());
    for (int pattern = 0; pattern < 3; ++pattern) {
        std::vector<double> t(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            t[static_cast<std::size_t>(i)] = std::pow(10.0, (i * (pattern + 2) + pattern) % 7 - 3);
        }
        auto ti = [&t](int const i) { return t[static_cast<std::size_t>(i)]; };
        Matrix<double> A(plant.A.rowCount(), plant.A.rowCount());
        Matrix<double> B(plant.B.rowCount(), plant.B.columnCount());
        Matrix<double> Q(plant.Q.rowCount(), plant.Q.rowCount());
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                A(i, j) = plant.A(i, j) * ti(i) / ti(j);
                Q(i, j) = plant.Q(i, j) / (ti(i) * ti(j));
            }
            for (int j = 0; j < m; ++j) {
                B(i, j) = plant.B(i, j) * ti(i);
            }
        }
        lqr::RegulatorDesign const s = lqr::designRegulator(A, B, Q, plant.R);
        Matrix<double> P(plant.A.rowCount(), plant.A.rowCount());
        Matrix<double> F(plant.B.columnCount(), plant.A.rowCount());
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                P(i, j) = s.P(i, j) * ti(i) * ti(j);
            }
            for (int k = 0; k < m; ++k) {
                F(k, i) = s.F(k, i) * ti(i);
            }
        }
        double const allowed = 10.0 * (d.relativeErrorEstimate + s.relativeErrorEstimate) +
                               64.0 * n * std::numeric_limits<double>::epsilon();
        EXPECT_LE(lqr::test::frobeniusDistance(P, d.P) / lqr::frobeniusNorm(d.P), allowed)
            << "pattern " << pattern;
        EXPECT_LE(lqr::test::frobeniusDistance(F, d.F) / lqr::frobeniusNorm(d.F), allowed)
            << "pattern " << pattern;
    }
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleDesign, testing::ValuesIn(exampleFiles),
                         [](testing::TestParamInfo<std::string> const& info) {
                             std::string name = info.param.substr(0, info.param.find('.'));
                             return name;
                         });

// The comma-separated fields of a line.
std::vector<std::string> fieldsOf(std::string const& line)
{
    return lqr::test::piecesOf(line, ',');
}

// The aircraft example is the built-in problem bit for bit
// (design_file_test); the design file's engine (the Schur method) gives the
// P and F of the built-in report's eigenvector method to within 1e-6, and
// the gain of an independent high-precision solution to 1e-12, which the
// built-in one reaches only to about 1e-7. The report's response is the
// exact one of the continuous loop (its exactness is checked against scipy
// by tests/response/exact_run_references.py), the built-in one that of the
// input held over each step.
TEST(Examples, AircraftFileGivesTheBuiltInDesignToItsAccuracy)
{
    DesignResult const result =
        lqr::app::designAndRun(lqr::app::readDesignFile(examplePath("aircraft_longitudinal.toml")));

    Matrix<double> const C = lqr::aircraft::outputMatrix();
    lqr::EigenvectorDesign const builtIn = lqr::designByEigenvectors(
        lqr::aircraft::systemMatrix(), lqr::aircraft::inputMatrix(),
        lqr::aircraft::stateWeight(C, lqr::aircraft::outputWeight()), lqr::aircraft::inputWeight());
    auto relative = [](Matrix<double> const& X, Matrix<double> const& Y) {
        return lqr::test::frobeniusDistance(X, Y) / lqr::frobeniusNorm(Y);
    };
    EXPECT_LE(relative(result.regulator->P(), builtIn.P), 1e-6);
    EXPECT_LE(relative(result.regulator->F(), builtIn.F), 1e-6);
    EXPECT_TRUE(lqr::test::agreesWithReferenceGain(result.regulator->F(), 1e-12));
    EXPECT_FALSE(lqr::test::agreesWithReferenceGain(builtIn.F, 1e-9));

    std::vector<std::string> const golden =
        lqr::test::linesOf(lqr::test::fileBytes(AIRCRAFT_LQR_GOLDEN_REPORT));
    std::vector<std::string> const text = lqr::test::linesOf(lqr::app::textReport(result));
    // The eigenvalues (10 lines), P and F (9) in place of the built-in
    // eigen report (90 lines), P and F.
    std::size_t const shift = 99 - 19;
    // The built-in report's lines, then the margins and the modes.
    ASSERT_GT(text.size() + shift, golden.size());
    EXPECT_EQ(text[0], golden[0]);
    EXPECT_EQ(text[10], "P:{");
    EXPECT_EQ(text[19], "time,u,w,θ,q,δe,γ");
    EXPECT_EQ(text[3099 - shift], "output,overshoot,steady_state,settling_time");
    EXPECT_EQ(text[3100 - shift].substr(0, 3), "γ,");
    EXPECT_EQ(text[3101 - shift], "margins");
    // The built-in run holds the input over each 0.01 s step and integrates
    // by RK4 (the loop of a computer at 100 Hz); the file's run is the exact
    // response of the continuous loop u = -F x. The two differ by the order
    // of the step against the loop's fastest pole (-5 /s): u, w, theta, q
    // and gamma by up to 6.2, 2.0, 2.6, 3.0 and 1.2 % of their column's
    // largest magnitude, the input, which the built-in run writes one step
    // late, by 8.5 %.
    double const allowed[7] = {0.0, 0.063, 0.021, 0.027, 0.031, 0.086, 0.013};
    std::vector<double> largest(7, 0.0);
    for (std::size_t i = 100; i < 3099; ++i) {
        std::vector<std::string> const want = fieldsOf(golden[i]);
        for (std::size_t c = 1; c < 7 && c < want.size(); ++c) {
            largest[c] = std::max(largest[c], std::fabs(std::stod(want[c])));
        }
    }
    int fieldsWrittenDifferently = 0;
    for (std::size_t i = 100; i < 3099; ++i) {
        std::vector<std::string> const got = fieldsOf(text[i - shift]);
        std::vector<std::string> const want = fieldsOf(golden[i]);
        ASSERT_EQ(got.size(), 7u);
        ASSERT_EQ(want.size(), 7u);
        EXPECT_EQ(got[0], want[0]) << "line " << i + 1;
        for (std::size_t c = 1; c < 7; ++c) {
            if (got[c] != want[c]) {
                ++fieldsWrittenDifferently;
                double const a = std::stod(got[c]);
                double const b = std::stod(want[c]);
                EXPECT_LE(std::fabs(a - b), allowed[c] * largest[c])
                    << "line " << i + 1 << ", column " << c;
            }
        }
    }
    RecordProperty("fields_written_differently", fieldsWrittenDifferently);
}

// The pitch example's step against its continuous-time loop by scipy
// (tests/app/pitch_step_reference.py: the matrix exponential, crossings on the
// exact curve): rise time 1.60935 s, peak 0.199084 at 2.88222 s, y(10) =
// 0.192271, a steady-state error of 3.86426 % and the output outside the 2 %
// band at the end. The program's run is the loop's exact response at its
// samples, so only the sampling moves these figures. The criteria follow: the
// overshoot and the rise time met, the settling time and the steady-state
// error not.
TEST(Examples, PitchStepHasTheContinuousLoopsMeasuresAndVerdicts)
{
    DesignResult const result =
        lqr::app::designAndRun(lqr::app::readDesignFile(examplePath("aircraft_pitch.toml")));
    ASSERT_TRUE(result.tracking && result.tracking->referenceGain);
    EXPECT_NEAR(result.tracking->referenceGain->Nbar(0, 0), 1.414213562373079, 1e-9);
    lqr::StepInfo const& info = result.tracking->stepInfo.at(0);
    ASSERT_TRUE(info.riseTime.has_value());
    // The run is exact at its samples: the crossings are interpolated
    // between samples 0.01 s apart (an error of order h^2 y'' / y'), the
    // peak is the largest sample, within h / 2 of the curve's (y'' h^2 / 8 below it).
    EXPECT_NEAR(*info.riseTime, 1.6093480988326623, 1e-5);
    EXPECT_NEAR(info.peak, 0.19908409884208753, 2e-7);
    EXPECT_NEAR(info.peakTime, 2.882223809040537, 0.005);
    EXPECT_NEAR(info.steadyState, 0.19227148407550046, 1e-6);
    EXPECT_NEAR(*info.steadyStateErrorPercent(), 3.8642579622497757, 1e-3);
    EXPECT_EQ(*info.overshootPercent, 0.0);
    EXPECT_FALSE(info.settlingTime.has_value());

    std::vector<std::string> verdicts;
    for (lqr::app::CriterionCheck const& c : result.tracking->criteria.at(0)) {
        verdicts.push_back(std::string(c.key) + (c.met() ? " met" : " not met"));
    }
    EXPECT_EQ(verdicts, (std::vector<std::string>{"overshoot_percent met", "rise_time met",
                                                  "settling_time not met",
                                                  "steady_state_error_percent not met"}));
}

// Integral action holds the flight-path angle at its command: the
// integrator only comes to rest where gamma = r, so the error left after
// 30 s is that of the decayed transient alone. The loop's gain is the one
// checked against scipy in tests/design/tracking_test.cpp.
TEST(Examples, FlightPathHoldEndsAtItsCommandAndMeetsItsCriteria)
{
    DesignResult const result = lqr::app::designAndRun(
        lqr::app::readDesignFile(examplePath("aircraft_flight_path_hold.toml")));
    ASSERT_TRUE(result.tracking && result.tracking->integralAction);
    lqr::StepInfo const& info = result.tracking->stepInfo.at(0);
    EXPECT_NEAR(info.steadyState, 0.02, 1e-9);
    ASSERT_TRUE(info.settlingTime.has_value());
    EXPECT_LT(*info.settlingTime, 10.0);
    for (lqr::app::CriterionCheck const& c : result.tracking->criteria.at(0)) {
        EXPECT_TRUE(c.met()) << c.key;
    }
}

// The same hold designed at T = 0.05 s: the sample time is short against the
// loop (|s| T = 0.25 for its fastest pole), so its step is that of the
// continuous design to within a sample, and it ends at its command. Its gain
// is checked against scipy in tests/design/discrete_tracking_test.cpp.
TEST(Examples, DiscreteFlightPathHoldIsTheContinuousStepToWithinASample)
{
    DesignResult const discrete = lqr::app::designAndRun(
        lqr::app::readDesignFile(examplePath("aircraft_flight_path_hold_discrete.toml")));
    DesignResult const continuous = lqr::app::designAndRun(
        lqr::app::readDesignFile(examplePath("aircraft_flight_path_hold.toml")));
    ASSERT_TRUE(discrete.tracking && discrete.tracking->integralAction);
    EXPECT_TRUE(discrete.regulator->isDiscrete());
    lqr::StepInfo const& d = discrete.tracking->stepInfo.at(0);
    lqr::StepInfo const& c = continuous.tracking->stepInfo.at(0);
    EXPECT_NEAR(d.steadyState, 0.02, 1e-9);
    ASSERT_TRUE(d.riseTime && d.settlingTime && c.riseTime && c.settlingTime);
    EXPECT_NEAR(*d.riseTime, *c.riseTime, 0.05);
    EXPECT_NEAR(*d.settlingTime, *c.settlingTime, 0.05);
    EXPECT_NEAR(*d.overshootPercent, *c.overshootPercent, 0.1);
    for (lqr::app::CriterionCheck const& check : discrete.tracking->criteria.at(0)) {
        EXPECT_TRUE(check.met()) << check.key;
    }
}

}  // namespace

// The LQG example's margins are those of the observer-based controller's
// loop, broken at the plant input, not the state feedback's: Octave 7's
// margin (octave-control) on K(s) P(s) with K = ss(A - B F - L Cm, L, F, 0)
// and P = ss(A, B, Cm, 0) gives an upper gain margin of 28.68928763 dB at
// 45.91674198 rad/s and a phase margin of 27.50843788 degrees at
// 6.583497165 rad/s, far below the 60 degrees and the infinite gain margin
// that the state feedback alone guarantees.
TEST(Examples, LqgMarginsAreTheControllersLoop)
{
    DesignResult const result =
        lqr::app::designAndRun(lqr::app::readDesignFile(examplePath("aircraft_lqg.toml")));
    ASSERT_TRUE(result.estimator.has_value());
    ASSERT_TRUE(result.analysis.margins.has_value());
    ASSERT_EQ(result.analysis.margins->inputs.size(), 1u);
    lqr::InputMargins const& m = result.analysis.margins->inputs[0];
    EXPECT_NEAR(m.gainMarginUpperDb, 28.68928763, 1e-7);
    EXPECT_NEAR(m.upperGainFrequency, 45.91674198, 1e-6);
    EXPECT_NEAR(m.phaseMarginDeg, 27.50843788, 1e-7);
    EXPECT_NEAR(m.crossoverFrequency, 6.583497165, 1e-8);
    // The closed loop's modes are the plant's and the estimator's together.
    EXPECT_EQ(result.analysis.closedLoop.size(), 2 * result.plant.system.stateCount());
}

namespace {

std::string exampleText(std::string const& name)
{
    std::ifstream in(examplePath(name));
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// text with its first `from` replaced by `to`.
std::string replaced(std::string text, std::string const& from, std::string const& to)
{
    std::size_t const at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

}  // namespace

// The pitch example on the estimate starts plant and estimator at zero and
// runs without noise: the estimation error stays zero, and the run is the
// full-state example's (examples/aircraft_pitch.toml) to rounding, with the
// estimates equal to the states. The loop has the 2n poles of the
// regulator and the estimator.
TEST(Examples, PitchOnTheEstimateIsTheFullStateStepWhenBothStartAtZero)
{
    DesignResult const full =
        lqr::app::designAndRun(lqr::app::readDesignFile(examplePath("aircraft_pitch.toml")));
    DesignResult const lqg =
        lqr::app::designAndRun(lqr::app::readDesignFile(examplePath("aircraft_pitch_lqg.toml")));
    ASSERT_TRUE(lqg.tracking && lqg.estimator);
    EXPECT_TRUE(lqg.estimator->separation.holds());
    EXPECT_EQ(lqg.estimator->separation.loopPoles.rowCount(), 6u);
    ASSERT_EQ(lqg.response.estimateCount, 3u);
    ASSERT_EQ(lqg.response.sampleCount(), full.response.sampleCount());
    // t, x (3), xh (3), u, y, r against t, x, u, y, r.
    for (std::size_t s = 0; s < full.response.sampleCount(); ++s) {
        for (std::size_t c = 0; c < 4; ++c) {
            EXPECT_NEAR(lqg.response.value(s, c), full.response.value(s, c), 1e-12)
                << s << "," << c;
            if (c > 0) {
                EXPECT_NEAR(lqg.response.value(s, 3 + c), full.response.value(s, c), 1e-12) << s;
            }
        }
        for (std::size_t c = 4; c < 7; ++c) {
            EXPECT_NEAR(lqg.response.value(s, 3 + c), full.response.value(s, c), 1e-12) << s;
        }
    }
    lqr::StepInfo const& a = lqg.tracking->stepInfo.at(0);
    lqr::StepInfo const& b = full.tracking->stepInfo.at(0);
    ASSERT_TRUE(a.riseTime && b.riseTime);
    EXPECT_NEAR(*a.riseTime, *b.riseTime, 1e-9);
    EXPECT_NEAR(a.steadyState, b.steadyState, 1e-12);
}

// The pitch example on the estimate with integral action (Qi = 1), in
// continuous time and designed in discrete time at 50 ms: the margins of the
// loop broken at the plant input, with the estimator and the integrator,
// are Octave's (tests/app/pitch_lqg_margins_reference.m: Octave's own lqr,
// lqe, dlqr and dlqe designs, its series connection of the controller and
// the plant, margin and a fzero of |L| = 1). The loop has 2n + 1 poles, and
// over 40 s the pitch angle reaches its reference.
TEST(Examples, PitchOnTheEstimateWithIntegralActionHasOctavesMargins)
{
    struct Case {
        char const* name;
        std::string design;
        double upperDb;
        double upperFrequency;
        double phaseDeg;
        double crossover;
    };
    std::vector<Case> const cases = {
        {"continuous", "", 17.77996371, 8.382508483, 54.48901055, 1.775883217},
        {"discrete", "\n[design]\ntime = \"discrete\"\nsample_time = 0.05\n", 21.04601317,
         17.71770566, 60.28301833, 1.903331899},
    };
    for (Case const& c : cases) {
        std::string text = replaced(exampleText("aircraft_pitch_lqg.toml"), "integral = false",
                                    "integral = true\nQi = [[1.0]]");
        text = replaced(
            text, "step = 0.01\nduration = 10.0",
            std::string(c.design.empty() ? "step = 0.01" : "step = 0.05") + "\nduration = 40.0");
        DesignResult const result =
            lqr::app::designAndRun(lqr::app::parseDesignFile(text + c.design, c.name));
        ASSERT_TRUE(result.tracking && result.estimator) << c.name;
        EXPECT_EQ(result.regulator->isDiscrete(), !c.design.empty()) << c.name;
        EXPECT_EQ(result.estimator->separation.loopPoles.rowCount(), 7u) << c.name;
        EXPECT_EQ(result.analysis.closedLoop.size(), 7u) << c.name;
        ASSERT_TRUE(result.analysis.margins.has_value()) << c.name;
        lqr::InputMargins const& m = result.analysis.margins->inputs.at(0);
        EXPECT_NEAR(m.gainMarginUpperDb, c.upperDb, 1e-7) << c.name;
        EXPECT_NEAR(m.upperGainFrequency, c.upperFrequency, 1e-6) << c.name;
        EXPECT_NEAR(m.phaseMarginDeg, c.phaseDeg, 1e-7) << c.name;
        EXPECT_NEAR(m.crossoverFrequency, c.crossover, 1e-8) << c.name;
        // The slowest pole, at -0.155 (z = e^(-0.155 T)), leaves e^(-6.2),
        // some 2e-3, of its small mode after 40 s.
        EXPECT_NEAR(result.tracking->stepInfo.at(0).steadyState, 0.2, 1e-5) << c.name;
    }
}

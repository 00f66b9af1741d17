#include "app/reports/design_sections.hpp"

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/reports/regulator_text.hpp"
#include "app/text/value_text.hpp"
#include "system/sampling.hpp"

namespace lqr::app {

namespace {

using app::sixDigits;

char const* costName(DiscreteCost const cost)
{
    return cost == DiscreteCost::sampled ? "sampled" : "per-step";
}

// A number, or "inf" / "-inf" where JSON has none (the pole s of z = 0).
Json numberOrInfinity(double const x)
{
    if (std::isinf(x)) {
        return x > 0 ? "inf" : "-inf";
    }
    return x;
}

Json complexOrInfinity(Complex<double> const& c)
{
    return Json::array({numberOrInfinity(c.re), numberOrInfinity(c.im)});
}

std::string complexText(Complex<double> const& z)
{
    std::string text = sixDigits(z.re);
    if (z.im != 0.0) {
        text += (z.im < 0 ? " - " : " + ") + sixDigits(std::fabs(z.im)) + "i";
    }
    return text;
}

// The sample time is long against a closed-loop pole s when |s| T exceeds this: fewer
// than 20 samples in 2 pi / |s|, the least sampling rate for a loop of that speed in
// the rule of thumb of G. F. Franklin, J. D. Powell and M. L. Workman, "Digital Control
// of Dynamic Systems", 3rd ed. (1998), chapter 11 (20 to 40 times the bandwidth).
constexpr double longSampleTimeLimit = 2.0 * 3.14159265358979323846 / 20.0;

// The fastest closed-loop pole of a discrete design against its sample time.
// A pole at z = 0 to the accuracy of the poles (the verification's stability
// tolerance) is a delay or a deadbeat mode, which no sampling rate is too
// slow for: it is counted apart, not held against the sample time.
struct SampleTimeCheck {
    // ln(z) / T of each closed-loop pole z (z = 0 gives a real part of minus
    // infinity).
    Matrix<Complex<double>> continuousPoles{0, 0};
    // The pole of largest |s| and |s| T among those not at z = 0; none when
    // every pole is there.
    std::optional<Complex<double>> fastestPole;
    double fastestPoleTimesSampleTime = 0.0;
    std::size_t polesAtZero = 0;

    bool sampleTimeIsLong() const { return !(fastestPoleTimesSampleTime <= longSampleTimeLimit); }
};

SampleTimeCheck sampleTimeCheck(Regulator const& regulator, double const T)
{
    double const atZero =
        std::get<DiscreteRegulatorDesign>(regulator.design).verification.stabilityTolerance;
    Matrix<Complex<double>> const& z = regulator.closedLoopPoles();
    SampleTimeCheck check;
    check.continuousPoles = continuousEquivalents(z, T);
    for (int k = 0; k < static_cast<int>(check.continuousPoles.rowCount()); ++k) {
        if (std::hypot(z(k, 0).re, z(k, 0).im) <= atZero) {
            // At z = 0 to rounding, its s is that of z = 0, as counted.
            check.continuousPoles(k, 0) =
                Complex<double>(-std::numeric_limits<double>::infinity(), 0.0);
            ++check.polesAtZero;
            continue;
        }
        Complex<double> const s = check.continuousPoles(k, 0);
        double const speed = std::hypot(s.re, s.im) * T;
        if (!check.fastestPole || speed > check.fastestPoleTimesSampleTime) {
            check.fastestPole = s;
            check.fastestPoleTimesSampleTime = speed;
        }
    }
    return check;
}

void writeSampleTimeText(std::ostream& os, SampleTimeCheck const& d)
{
    std::string const delays = d.polesAtZero == 0
                                   ? ""
                                   : " (" + std::to_string(d.polesAtZero) +
                                         (d.polesAtZero == 1 ? " pole" : " poles") +
                                         " at z = 0, a delay or a deadbeat mode, left out)";
    if (!d.fastestPole) {
        os << "sample time: every closed-loop pole is at z = 0, a deadbeat loop: no pole to hold "
              "the sample time against"
           << std::endl;
        return;
    }
    os << "sample time: the fastest closed-loop pole s = " << complexText(*d.fastestPole)
       << " has |s| T = " << sixDigits(d.fastestPoleTimesSampleTime);
    if (d.sampleTimeIsLong()) {
        os << ", above " << sixDigits(longSampleTimeLimit)
           << ": the sample time is long against it (fewer than 20 samples in 2 pi / |s|)";
    } else {
        os << ", at most " << sixDigits(longSampleTimeLimit)
           << " (20 samples or more in 2 pi / |s|)";
    }
    os << delays << std::endl;
}

Json valuesOf(std::vector<Complex<double>> const& eigenvalues)
{
    Json values = Json::array();
    for (Complex<double> const& lambda : eigenvalues) {
        values.push_back(complexOf(lambda));
    }
    return values;
}

}  // namespace

void writeRegulatorSection(std::ostream& os, DesignResult const& result)
{
    Regulator const& regulator = *result.regulator;
    if (auto const* continuous = std::get_if<RegulatorDesign>(&regulator.design)) {
        writeRegulatorText(os, *continuous);
        return;
    }
    os << "P:" << regulator.P() << std::endl;
    os << "F:" << regulator.F() << std::endl;
}

void writeDesignText(std::ostream& os, DesignResult const& result)
{
    DesignProblem const& problem = result.problem;
    if (!problem.usesDesignKeys()) {
        return;
    }
    Regulator const& regulator = *result.regulator;
    if (!regulator.isDiscrete()) {
        os << "design: continuous, method " << regulator.method() << std::endl;
        if (problem.hasCrossWeight()) {
            os << "N:" << problem.N << std::endl;
        }
        return;
    }
    DesignPlant const& d = result.plant;
    double const T = d.system.sampleTime;
    DiscreteDesignVerification const& v =
        std::get<DiscreteRegulatorDesign>(regulator.design).verification;
    os << "design: discrete, sample time " << sixDigits(T) << " s, cost " << costName(d.cost)
       << ", method " << regulator.method() << std::endl;
    os << "verification: relative residual " << sixDigits(v.relativeResidual) << " (limit "
       << sixDigits(v.residualLimit) << "), gain residual " << sixDigits(v.gainResidual)
       << " (limit " << sixDigits(v.residualLimit) << "), symmetry " << sixDigits(v.symmetry)
       << " (limit " << sixDigits(v.symmetryLimit) << "), spectral radius "
       << sixDigits(v.spectralRadius) << " (below 1 - " << sixDigits(v.stabilityTolerance)
       << "), relative error estimate " << sixDigits(v.relativeErrorEstimate) << std::endl;
    if (std::string const note = accuracyNote(std::get<DiscreteRegulatorDesign>(regulator.design));
        !note.empty()) {
        os << "accuracy: " << note << std::endl;
    }
    if (d.discretised) {
        os << "Ad:" << d.system.A << std::endl;
        os << "Bd:" << d.system.B << std::endl;
        if (d.cost == DiscreteCost::sampled) {
            os << "Qd:" << d.weights.Q << std::endl;
            os << "Rd:" << d.weights.R << std::endl;
            os << "Nd:" << d.weights.N << std::endl;
        }
    }
    if (d.cost == DiscreteCost::perStep && d.weights.N.rowCount() != 0) {
        os << "N:" << d.weights.N << std::endl;
    }
    SampleTimeCheck const check = sampleTimeCheck(regulator, T);
    os << "closed-loop poles z:" << v.closedLoopPoles << std::endl;
    os << "closed-loop poles s = ln(z)/T:" << check.continuousPoles << std::endl;
    writeSampleTimeText(os, check);
}

void addRegulator(Json& json, DesignResult const& result)
{
    Regulator const& regulator = *result.regulator;
    json["P"] = rowsOf(regulator.P());
    json["F"] = rowsOf(regulator.F());
    json["closed_loop_poles"] = complexColumnOf(regulator.closedLoopPoles());
    if (auto const* continuous = std::get_if<RegulatorDesign>(&regulator.design)) {
        json["hamiltonian_eigenvalues"] = valuesOf(continuous->hamiltonianEigenvalues);
        json["verification"] = verificationOf(regulator);
        return;
    }
    SampleTimeCheck const check = sampleTimeCheck(regulator, result.plant.system.sampleTime);
    Json poles = Json::array();
    for (int k = 0; k < static_cast<int>(check.continuousPoles.rowCount()); ++k) {
        poles.push_back(complexOrInfinity(check.continuousPoles(k, 0)));
    }
    json["closed_loop_poles_s"] = std::move(poles);
    json["verification"] = verificationOf(regulator);
}

void addDesign(Json& json, DesignResult const& result)
{
    DesignProblem const& problem = result.problem;
    if (!problem.usesDesignKeys()) {
        return;
    }
    Json design = Json::object();
    Regulator const& regulator = *result.regulator;
    if (!regulator.isDiscrete()) {
        design["time"] = "continuous";
        if (problem.hasCrossWeight()) {
            design["N"] = rowsOf(problem.N);
        }
        json["design"] = std::move(design);
        return;
    }
    DesignPlant const& d = result.plant;
    double const T = d.system.sampleTime;
    design["time"] = "discrete";
    design["sample_time"] = T;
    design["cost"] = costName(d.cost);
    if (d.weights.N.rowCount() != 0) {
        design["N"] = rowsOf(d.weights.N);
    }
    if (d.discretised) {
        Json discretised = {{"A", rowsOf(d.system.A)}, {"B", rowsOf(d.system.B)}};
        if (d.cost == DiscreteCost::sampled) {
            discretised["Q"] = rowsOf(d.weights.Q);
            discretised["R"] = rowsOf(d.weights.R);
        }
        design["discretised"] = std::move(discretised);
    }
    SampleTimeCheck const check = sampleTimeCheck(regulator, T);
    design["fastest_closed_loop_pole_s"] =
        check.fastestPole ? complexOrInfinity(*check.fastestPole) : Json(nullptr);
    design["closed_loop_poles_at_zero"] = check.polesAtZero;
    design["fastest_pole_times_sample_time"] = numberOrInfinity(check.fastestPoleTimesSampleTime);
    design["long_sample_time_limit"] = longSampleTimeLimit;
    design["sample_time_long"] = check.sampleTimeIsLong();
    json["design"] = std::move(design);
}

}  // namespace lqr::app

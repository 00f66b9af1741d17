#include "app/reports/design_sections.hpp"

#include <cmath>
#include <string>

#include "app/text/value_text.hpp"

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

void writeSampleTimeText(std::ostream& os, DiscreteResult const& d)
{
    os << "sample time: the fastest closed-loop pole s = " << complexText(d.fastestPole)
       << " has |s| T = " << sixDigits(d.fastestPoleTimesSampleTime);
    if (d.sampleTimeIsLong()) {
        os << ", above " << sixDigits(longSampleTimeLimit)
           << ": the sample time is long against it (fewer than 20 samples in 2 pi / |s|)";
    } else {
        os << ", at most " << sixDigits(longSampleTimeLimit)
           << " (20 samples or more in 2 pi / |s|)";
    }
    os << std::endl;
}

}  // namespace

void writeDiscreteRegulatorText(std::ostream& os, DiscreteResult const& discrete)
{
    os << "P:" << discrete.design.P << std::endl;
    os << "F:" << discrete.design.F << std::endl;
}

void writeDesignText(std::ostream& os, DesignResult const& result)
{
    DesignProblem const& plant = result.plant;
    if (!plant.usesDesignKeys()) {
        return;
    }
    if (!result.discrete) {
        os << "design: continuous, method " << methodName(result.design.method) << std::endl;
        if (plant.hasCrossWeight()) {
            os << "N:" << plant.N << std::endl;
        }
        return;
    }
    DiscreteResult const& d = *result.discrete;
    DiscreteDesignVerification const& v = d.design.verification;
    os << "design: discrete, sample time " << sixDigits(d.sampleTime) << " s, cost "
       << costName(d.cost) << ", method " << methodName(d.design.method) << std::endl;
    os << "verification: relative residual " << sixDigits(v.relativeResidual) << " (limit "
       << sixDigits(v.residualLimit) << "), gain residual " << sixDigits(v.gainResidual)
       << " (limit " << sixDigits(v.residualLimit) << "), symmetry " << sixDigits(v.symmetry)
       << " (limit " << sixDigits(v.symmetryLimit) << "), spectral radius "
       << sixDigits(v.spectralRadius) << " (below 1 - " << sixDigits(v.stabilityTolerance) << ")"
       << std::endl;
    if (d.discretised) {
        os << "Ad:" << d.Ad << std::endl;
        os << "Bd:" << d.Bd << std::endl;
        if (d.cost == DiscreteCost::sampled) {
            os << "Qd:" << d.Q << std::endl;
            os << "Rd:" << d.R << std::endl;
            os << "Nd:" << d.N << std::endl;
        }
    }
    if (d.cost == DiscreteCost::perStep && d.N.rowCount() != 0) {
        os << "N:" << d.N << std::endl;
    }
    os << "closed-loop poles z:" << v.closedLoopPoles << std::endl;
    os << "closed-loop poles s = ln(z)/T:" << d.continuousPoles << std::endl;
    writeSampleTimeText(os, d);
}

Json discreteVerificationOf(DiscreteRegulatorDesign const& design)
{
    DiscreteDesignVerification const& v = design.verification;
    return {{"method", methodName(design.method)},
            {"relative_residual", v.relativeResidual},
            {"residual_limit", v.residualLimit},
            {"gain_residual", v.gainResidual},
            {"symmetry", v.symmetry},
            {"symmetry_limit", v.symmetryLimit},
            {"spectral_radius", v.spectralRadius},
            {"stability_tolerance", v.stabilityTolerance},
            {"stable", v.stable()}};
}

void addDiscreteRegulator(Json& json, DiscreteResult const& discrete)
{
    DiscreteRegulatorDesign const& design = discrete.design;
    DiscreteDesignVerification const& v = design.verification;
    json["P"] = rowsOf(design.P);
    json["F"] = rowsOf(design.F);
    json["closed_loop_poles"] = complexColumnOf(v.closedLoopPoles);
    Json poles = Json::array();
    for (int k = 0; k < static_cast<int>(discrete.continuousPoles.rowCount()); ++k) {
        poles.push_back(complexOrInfinity(discrete.continuousPoles(k, 0)));
    }
    json["closed_loop_poles_s"] = std::move(poles);
    json["verification"] = discreteVerificationOf(design);
}

void addDesign(Json& json, DesignResult const& result)
{
    DesignProblem const& plant = result.plant;
    if (!plant.usesDesignKeys()) {
        return;
    }
    Json design = Json::object();
    if (!result.discrete) {
        design["time"] = "continuous";
        if (plant.hasCrossWeight()) {
            design["N"] = rowsOf(plant.N);
        }
        json["design"] = std::move(design);
        return;
    }
    DiscreteResult const& d = *result.discrete;
    design["time"] = "discrete";
    design["sample_time"] = d.sampleTime;
    design["cost"] = costName(d.cost);
    if (d.N.rowCount() != 0) {
        design["N"] = rowsOf(d.N);
    }
    if (d.discretised) {
        Json discretised = {{"A", rowsOf(d.Ad)}, {"B", rowsOf(d.Bd)}};
        if (d.cost == DiscreteCost::sampled) {
            discretised["Q"] = rowsOf(d.Q);
            discretised["R"] = rowsOf(d.R);
        }
        design["discretised"] = std::move(discretised);
    }
    design["fastest_closed_loop_pole_s"] = complexOrInfinity(d.fastestPole);
    design["fastest_pole_times_sample_time"] = numberOrInfinity(d.fastestPoleTimesSampleTime);
    design["long_sample_time_limit"] = longSampleTimeLimit;
    design["sample_time_long"] = d.sampleTimeIsLong();
    json["design"] = std::move(design);
}

}  // namespace lqr::app

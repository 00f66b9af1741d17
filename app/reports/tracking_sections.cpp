/*
 * Reports a tracking design as text and as JSON: first the control law with its gains, poles and
 * verification, then the step figures of each output with any criteria they were checked against.
 * All four public writers do nothing when the result has no tracking. The law takes one of two
 * forms, integral action or a reference gain, and each result carries the data of the form it
 * used. Step figures, criteria and output names are parallel lists joined by index, and a figure
 * that does not exist becomes "none" in text and null in JSON.
 */
#include "app/reports/tracking_sections.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace lqr::app {

namespace {

// The value with the stream's six significant digits, or "none".
void writeMeasure(std::ostream& os, std::optional<double> const& value)
{
    if (value) {
        os << *value;
    } else {
        os << "none";
    }
}

// Both branches are wrapped in Json because the conditional operator needs one common type for a
// number and a null.
Json measureOf(std::optional<double> const& value)
{
    return value ? Json(*value) : Json(nullptr);
}

// The names of the response's extra columns: the integrators (with integral
// action) then the references, one each per output.
Json columnsOf(DesignResult const& result)
{
    // The references are the last p names and whatever precedes them is integrators. With 2
    // outputs, 4 extra names split into 2 and 2, while 2 extra names leave an empty integrator
    // list. The subtraction is unsigned, so there must be at least p extra names.
    std::vector<std::string> const& extra = result.problem.names.extraColumns;
    std::size_t const p = result.problem.names.outputs.size();
    std::size_t const integrators = extra.size() - p;
    return {
        {"integrators",
         std::vector<std::string>(extra.begin(),
                                  extra.begin() + static_cast<std::ptrdiff_t>(integrators))},
        {"references", std::vector<std::string>(
                           extra.begin() + static_cast<std::ptrdiff_t>(integrators), extra.end())}};
}

}  // namespace

// Expects problem.tracking to be set whenever result.tracking is, and problem.integral to agree
// with the presence of t.integralAction: the first selects the law's wording, the second the gains
// printed under it.
void writeTrackingText(std::ostream& os, DesignResult const& result)
{
    if (!result.tracking) {
        return;
    }
    TrackingResult const& t = *result.tracking;
    TrackingProblem const& problem = *result.problem.tracking;
    os << "tracking:" << (problem.integral ? "integral action" : "reference gain") << std::endl;
    // The law that runs: the regulator's F above only with a reference gain.
    char const* const state = result.estimator ? "xh" : "x";
    // The sampled law sums the error scaled by the sample time T, the continuous one integrates
    // it; the regulator's kind of time decides which is shown.
    if (problem.integral) {
        os << "law: u = -Kx " << state << " - Ki xi, "
           << (result.regulator->isDiscrete() ? "xi[k+1] = xi[k] + T (r - y[k])" : "dxi/dt = r - y")
           << " (Kx, Ki below)" << std::endl;
    } else {
        os << "law: u = Nbar r - F " << state << " (F above, Nbar below)" << std::endl;
    }
    os << "reference:" << problem.reference << std::endl;
    // Without integral action the other branch dereferences referenceGain untested, so one of the
    // two must be present.
    if (t.integralAction) {
        IntegralAction const& d = *t.integralAction;
        os << "Kx:" << d.Kx << std::endl;
        os << "Ki:" << d.Ki << std::endl;
        // The augmented design is a variant. get_if gives null for a continuous design, and
        // std::get in the other branch would throw if the variant held anything but a
        // RegulatorDesign.
        if (auto const* discrete = std::get_if<DiscreteRegulatorDesign>(&d.augmented.design)) {
            DiscreteDesignVerification const& v = discrete->verification;
            os << "poles z:" << t.poles << std::endl;
            os << "verification: " << d.augmented.method() << ", relative residual "
               << v.relativeResidual << ", gain residual " << v.gainResidual << ", symmetry "
               << v.symmetry << ", spectral radius " << v.spectralRadius << std::endl;
        } else {
            DesignVerification const& v =
                std::get<RegulatorDesign>(d.augmented.design).verification;
            os << "poles:" << t.poles << std::endl;
            os << "verification: " << d.augmented.method() << ", relative residual "
               << v.relativeResidual << ", symmetry " << v.symmetry << ", spectral abscissa "
               << v.spectralAbscissa << std::endl;
        }
    } else {
        ReferenceGain const& g = *t.referenceGain;
        os << "Nbar:" << g.Nbar << std::endl;
        os << "poles:" << t.poles << std::endl;
        // G Nbar is the steady-state gain from reference to output, so a residual near zero means
        // the outputs settle at their references in the model.
        os << "verification: ||G Nbar - I|| = " << g.residual << std::endl;
    }
}

void writeStepInfoText(std::ostream& os, DesignResult const& result)
{
    if (!result.tracking) {
        return;
    }
    TrackingResult const& t = *result.tracking;
    std::vector<std::string> const& outputs = result.problem.names.outputs;
    os << "output,rise_time,settling_time,threshold,overshoot_percent,undershoot_percent,peak,"
          "peak_time,steady_state,steady_state_error"
       << std::endl;
    // Optional figures go through writeMeasure and the rest directly, but each row fills all ten
    // columns of the header, so a missing figure never shifts those after it.
    for (std::size_t k = 0; k < t.stepInfo.size(); ++k) {
        StepInfo const& s = t.stepInfo[k];
        os << outputs[k] << ",";
        writeMeasure(os, s.riseTime);
        os << ",";
        writeMeasure(os, s.settlingTime);
        os << "," << s.settlingThreshold << ",";
        writeMeasure(os, s.overshootPercent);
        os << ",";
        writeMeasure(os, s.undershootPercent);
        os << "," << s.peak << "," << s.peakTime << "," << s.steadyState << ","
           << s.steadyStateError << std::endl;
    }
    // No criteria at all drops the second table, header included. Once the list is not empty it is
    // indexed like the outputs, and an output with an empty entry simply adds no rows.
    if (t.criteria.empty()) {
        return;
    }
    os << "output,criterion,limit,value,verdict" << std::endl;
    for (std::size_t k = 0; k < t.criteria.size(); ++k) {
        for (CriterionCheck const& c : t.criteria[k]) {
            os << outputs[k] << "," << c.key << "," << c.limit << ",";
            writeMeasure(os, c.value);
            os << "," << (c.met() ? "met" : "not met") << std::endl;
        }
    }
}

// The key "tracking" has the same frame for both laws, while the gains and the verification's
// contents depend on the law; "Qi", "Kx", "Ki" and "P" appear only with integral action.
void addTracking(Json& json, DesignResult const& result)
{
    if (!result.tracking) {
        return;
    }
    TrackingResult const& t = *result.tracking;
    TrackingProblem const& problem = *result.problem.tracking;
    Json tracking = Json::object();
    Json reference = Json::array();
    // The reference is one column, written as a flat array with one number per row.
    for (std::uint32_t k = 0; k < problem.reference.rowCount(); ++k) {
        reference.push_back(problem.reference(static_cast<int>(k), 0));
    }
    tracking["reference"] = std::move(reference);
    tracking["integral"] = problem.integral;
    if (t.integralAction) {
        // Integral action, continuous or discrete: the same keys, the
        // verification in the design's own sense of time.
        IntegralAction const& d = *t.integralAction;
        tracking["Qi"] = rowsOf(problem.Qi);
        tracking["Kx"] = rowsOf(d.Kx);
        tracking["Ki"] = rowsOf(d.Ki);
        tracking["P"] = rowsOf(d.augmented.P());
        tracking["poles"] = complexColumnOf(t.poles);
        // verificationOf visits the variant and picks the continuous or discrete figures itself,
        // so no branch on time is needed here as in the text.
        tracking["verification"] = verificationOf(d.augmented);
    } else {
        ReferenceGain const& g = *t.referenceGain;
        tracking["Nbar"] = rowsOf(g.Nbar);
        tracking["steady_state_gain"] = rowsOf(g.steadyStateGain);
        tracking["poles"] = complexColumnOf(t.poles);
        tracking["verification"] = {{"residual", g.residual},
                                    {"residual_limit", referenceGainResidualLimit}};
    }
    tracking["columns"] = columnsOf(result);
    json["tracking"] = std::move(tracking);
}

// Gives one object per output, with the criteria nested inside it instead of in a table of their
// own.
void addStepInfo(Json& json, DesignResult const& result)
{
    if (!result.tracking) {
        return;
    }
    TrackingResult const& t = *result.tracking;
    Json infos = Json::array();
    for (std::size_t k = 0; k < t.stepInfo.size(); ++k) {
        StepInfo const& s = t.stepInfo[k];
        Json info = {{"output", result.problem.names.outputs[k]},
                     {"rise_time", measureOf(s.riseTime)},
                     {"settling_time", measureOf(s.settlingTime)},
                     {"threshold", s.settlingThreshold},
                     {"overshoot_percent", measureOf(s.overshootPercent)},
                     {"undershoot_percent", measureOf(s.undershootPercent)},
                     {"peak", s.peak},
                     {"peak_time", s.peakTime},
                     {"steady_state", s.steadyState},
                     {"steady_state_error", s.steadyStateError}};
        // "criteria" is left out of every output when the run has none; otherwise each output gets
        // the key, with an empty array if nothing was asked of it. t.criteria must then have an
        // entry for each k.
        if (!t.criteria.empty()) {
            Json criteria = Json::array();
            for (CriterionCheck const& c : t.criteria[k]) {
                // The four name and value pairs in braces become one JSON object, so each check
                // adds a single element to the array.
                criteria.push_back({{"criterion", c.key},
                                    {"limit", c.limit},
                                    {"value", measureOf(c.value)},
                                    {"met", c.met()}});
            }
            info["criteria"] = std::move(criteria);
        }
        infos.push_back(std::move(info));
    }
    json["step_info"] = std::move(infos);
}

}  // namespace lqr::app

/*
 * Reports a Kalman estimator design in two shapes: labelled text lines on a stream, and one JSON
 * object stored under "estimator". Both writers return at once when the result holds no estimator,
 * so the other reports stay unchanged. Otherwise they read the same sources: the problem's
 * estimator settings, the finished design with its verification, and the separation check of the
 * whole loop. The design's discrete flag decides in both whether M, Z and the gain residual appear
 * and what the stability figure is called, so a new quantity usually needs a change in each
 * writer.
 */
#include "app/reports/estimator_sections.hpp"

#include <cstddef>
#include <string>

#include "design/separation.hpp"
#include "matrix/text_output.hpp"

namespace lqr::app {

namespace {

char const* const continuousForm =
    "continuous-time Kalman estimator, dxh/dt = A xh + B u + L (y_m - C_m xh)";
// Spells out both updates because a discrete report prints two gains: L carries the prediction
// from step k to k+1, while M corrects the estimate at k with the measurement of that same k.
char const* const discreteForm =
    "discrete-time Kalman estimator: the predictor gain L, xh[k+1|k] = A xh[k|k-1] + B u[k] + "
    "L (y[k] - C_m xh[k|k-1]); the filter gain M, xh[k|k] = xh[k|k-1] + M (y[k] - C_m "
    "xh[k|k-1])";

}  // namespace

// Only result.estimator is tested; problem.estimator is then dereferenced directly, so a result
// with an estimator must come from a problem that has one too.
void writeEstimatorSection(std::ostream& os, DesignResult const& result)
{
    if (!result.estimator) {
        return;
    }
    EstimatorDesign const& design = result.estimator->design;
    EstimatorVerification const& v = design.verification;
    SeparationCheck const& separation = result.estimator->separation;
    os << "estimator: " << (design.discrete ? discreteForm : continuousForm)
       << "; by the dual regulator design, " << design.method << std::endl;
    os << "measured:" << result.problem.estimator->Cm << std::endl;
    os << "measurements: ";
    for (std::size_t k = 0; k < result.problem.names.measurements.size(); ++k) {
        os << (k == 0 ? "" : ", ") << result.problem.names.measurements[k];
    }
    os << std::endl;
    os << "L:" << design.L << std::endl;
    if (design.discrete) {
        os << "M:" << design.M << std::endl;
    }
    os << "estimator P:" << design.P << std::endl;
    if (design.discrete) {
        os << "estimator Z:" << design.Z << std::endl;
    }
    os << "estimator poles:" << v.poles << std::endl;
    os << "estimator verification: relative residual " << v.relativeResidual << " (limit "
       << v.residualLimit << "), ";
    // The gain residual is judged against the same limit as the relative residual, hence
    // residualLimit twice on one line.
    if (design.discrete) {
        os << "gain residual " << v.gainResidual << " (limit " << v.residualLimit << "), ";
    }
    // One field holds the stability figure for both kinds of time. A discrete loop is stable with
    // its spectral radius below 1, a continuous one with its abscissa below 0, so the label must
    // follow the flag: 0.9 means opposite things in the two.
    os << "symmetry " << v.symmetry << " (limit " << v.symmetryLimit << "), "
       << (design.discrete ? "spectral radius " : "spectral abscissa ") << v.stabilityFigure
       << (v.stable() ? ": stable" : ": not stable") << ", relative error estimate "
       << v.relativeErrorEstimate << std::endl;
    if (std::string const note = accuracyNote(design); !note.empty()) {
        os << "estimator accuracy: " << note << std::endl;
    }
    os << "LQG loop poles:" << separation.loopPoles << std::endl;
    // With tracking, the controller's half of the loop poles comes from the tracking design
    // instead of the plain regulator, and the wording switches to match.
    os << "separation: " << (separation.holds() ? "holds" : "does not hold")
       << ": the loop poles are the " << (result.tracking ? "tracking design's" : "regulator's")
       << " and the estimator's to " << separation.largestMismatch
       << " of their blocks' norms (tolerance " << separationTolerance
       << "), the separated form's coupling " << separation.coupling << " of the loop matrix's ("
       << couplingTolerance << ")" << std::endl;
}

void addEstimator(Json& json, DesignResult const& result)
{
    if (!result.estimator) {
        return;
    }
    EstimatorProblem const& problem = *result.problem.estimator;
    EstimatorDesign const& design = result.estimator->design;
    EstimatorVerification const& v = design.verification;
    SeparationCheck const& separation = result.estimator->separation;

    // Filled in locally and moved into json at the end; Json keeps insertion order, so the order
    // of these assignments is the order of the keys in the report.
    Json estimator = Json::object();
    estimator["time"] = design.discrete ? "discrete" : "continuous";
    estimator["form"] = design.discrete ? "discrete: L predictor gain, M filter gain"
                                        : "continuous: dxh/dt = A xh + B u + L (y_m - C_m xh)";
    estimator["measured"] = rowsOf(problem.Cm);
    estimator["L"] = rowsOf(design.L);
    if (design.discrete) {
        estimator["M"] = rowsOf(design.M);
    }
    estimator["P"] = rowsOf(design.P);
    if (design.discrete) {
        estimator["Z"] = rowsOf(design.Z);
    }
    estimator["method"] = design.method;
    estimator["poles"] = complexColumnOf(v.poles);
    Json verification = {{"relative_residual", v.relativeResidual},
                         {"residual_limit", v.residualLimit}};
    if (design.discrete) {
        verification["gain_residual"] = v.gainResidual;
    }
    verification["symmetry"] = v.symmetry;
    verification["symmetry_limit"] = v.symmetryLimit;
    verification[design.discrete ? "spectral_radius" : "spectral_abscissa"] = v.stabilityFigure;
    verification["stable"] = v.stable();
    verification["relative_error_estimate"] = v.relativeErrorEstimate;
    if (std::string const note = accuracyNote(design); !note.empty()) {
        verification["accuracy_note"] = note;
    }
    estimator["verification"] = std::move(verification);
    estimator["loop_poles"] = complexColumnOf(separation.loopPoles);
    estimator["separation"] = {{"holds", separation.holds()},
                               {"largest_mismatch", separation.largestMismatch},
                               {"tolerance", separationTolerance},
                               {"coupling", separation.coupling},
                               {"coupling_tolerance", couplingTolerance}};
    // The initial estimate is a single column, flattened to [1.0, 2.0] where rowsOf would give
    // [[1.0], [2.0]].
    Json initial = Json::array();
    for (std::uint32_t i = 0; i < problem.x0.rowCount(); ++i) {
        initial.push_back(problem.x0(static_cast<int>(i), 0));
    }
    estimator["initial_estimate"] = std::move(initial);
    // Without a seed the key stays, with null, so readers can rely on its presence.
    estimator["noise_seed"] = problem.noiseSeed ? Json(*problem.noiseSeed) : Json(nullptr);
    json["estimator"] = std::move(estimator);
}

}  // namespace lqr::app

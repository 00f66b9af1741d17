/*
 * Carries each Python call through the same three stages: arguments become checked matrices, the
 * library computes on them without the GIL, and the outcome is packed into arrays, tuples and
 * dicts. The four designs share regulatorArguments or estimatorArguments on the way in, and
 * figuresOf, verificationOf and designResult on the way out; the other functions do both ends
 * themselves. Python objects are touched only before and after the middle stage, so conversions
 * and error texts that need them must stay outside released(). Calls share no state here, as their
 * matrices are locals.
 */
#include "calls.hpp"

#include <optional>
#include <string>
#include <utility>

#include "analysis/loop.hpp"
#include "analysis/margins.hpp"
#include "analysis/modes.hpp"
#include "app/pipeline/pipeline.hpp"
#include "arrays.hpp"
#include "design/discrete_regulator.hpp"
#include "design/estimator.hpp"
#include "design/regulator.hpp"
#include "design/riccati_problem.hpp"
#include "matrix/discretisation.hpp"

namespace lqr::python {

namespace {

// f() with the GIL released: the library's work, on matrices that only this
// call holds. The GIL is taken again before the result or an exception
// leaves.
template <typename F>
auto released(F&& f)
{
    // The destructor of this local takes the GIL back after the return value has been built, and
    // also while an exception unwinds. So f must not create, copy or drop a Python object.
    py::gil_scoped_release const nogil;
    return std::forward<F>(f)();
}

// ---------------------------------------------------------------- arguments

struct RegulatorArguments {
    Matrix<double> A;
    Matrix<double> B;
    Matrix<double> Q;
    Matrix<double> R;
    // 0 x 0 when Python passed None, and handed to the design like that; otherwise n x m.
    Matrix<double> N;
};

// Sizes are settled in order: A gives n, B then gives m, and Q, R and N are measured against both.
// With A 2 x 2 and B 2 x 1, n = 2 and m = 1, so a plain number passes as R, being read as 1 x 1.
RegulatorArguments regulatorArguments(py::handle A, py::handle B, py::handle Q, py::handle R,
                                      py::handle N)
{
    // Braces evaluate left to right and all conversions precede the shape checks, so an unreadable
    // R is reported before an A that is not square.
    RegulatorArguments p{matrixArgument(A, "A"), matrixArgument(B, "B"), matrixArgument(Q, "Q"),
                         matrixArgument(R, "R"), optionalMatrixArgument(N, "N")};
    requireSquare(p.A, "A");
    std::uint32_t const n = p.A.rowCount();
    requireShape(p.B, "B", n, anyCount, "as A");
    // At least 1, as n is, by the checks above. That matters below: a 0 passed to requireShape
    // would mean anyCount and let any size through.
    std::uint32_t const m = p.B.columnCount();
    requireShape(p.Q, "Q", n, n, "as A");
    requireShape(p.R, "R", m, m, "one row and column per column of B");
    // Asks the Python argument, not p.N: None skips the check its 0 x 0 matrix would fail, while
    // an empty array given explicitly still has to be n x m.
    if (!N.is_none()) {
        requireShape(p.N, "N", n, m, "as B");
    }
    // Comes last because the joint matrix of Q, N and R can only be formed once their shapes
    // agree.
    checkWeights(p.Q, p.R, p.N, {"Q", "R", "N"});
    return p;
}

struct EstimatorArguments {
    Matrix<double> A;
    Matrix<double> C;
    NoiseModel noise;
};

// The counterpart of regulatorArguments with three sizes: n from A, w (process noises) from the
// columns of G, and q (measurements) from the rows of C. For A 2 x 2, G 2 x 1 and C 1 x 2 they are
// 2, 1 and 1, so QN and RN may be plain numbers.
EstimatorArguments estimatorArguments(py::handle A, py::handle G, py::handle C, py::handle QN,
                                      py::handle RN, py::handle NN)
{
    EstimatorArguments p{matrixArgument(A, "A"), matrixArgument(C, "C"),
                         NoiseModel{matrixArgument(G, "G"), matrixArgument(QN, "QN"),
                                    matrixArgument(RN, "RN"), optionalMatrixArgument(NN, "NN")}};
    requireSquare(p.A, "A");
    std::uint32_t const n = p.A.rowCount();
    requireShape(p.noise.G, "G", n, anyCount, "as A");
    std::uint32_t const w = p.noise.G.columnCount();
    requireShape(p.C, "C", anyCount, n, "as A");
    std::uint32_t const q = p.C.rowCount();
    requireShape(p.noise.Qn, "QN", w, w, "one row and column per column of G");
    requireShape(p.noise.Rn, "RN", q, q, "one row and column per row of C");
    if (!NN.is_none()) {
        // The cross covariance E{w v'} has a row per process noise and a column per measurement,
        // hence w x q and not n x q.
        requireShape(p.noise.Nn, "NN", w, q, "as G's columns by C's rows");
    }
    checkWeights(p.noise.Qn, p.noise.Rn, p.noise.Nn, {"QN", "RN", "NN"});
    return p;
}

// ---------------------------------------------------------------- results

// The estimate of a design's relative error, and the sentence
// on it where it is large (accuracyNote, design/regulator.hpp).
struct ErrorEstimate {
    double estimate;
    // Empty when there is nothing to remark; verificationOf then leaves the key out.
    std::string note;
};

// The figures of a design's verification, the fourth element of full_output.
struct Figures {
    std::string method;
    double relativeResidual;
    double residualLimit;
    std::optional<double> gainResidual;  // discrete designs
    double symmetry;
    double symmetryLimit;
    // Decides in verificationOf under which pair of keys the two stability numbers appear.
    bool discrete;
    // The spectral abscissa and the margin from the axis it must keep, or
    // the spectral radius and the margin below 1.
    double stability;
    double stabilityMargin;
    bool stable;
    std::optional<ErrorEstimate> accuracy;  // left out where not computed
};

// The overloads fill Figures by position, so the values must follow the order of its fields: two
// neighbouring doubles swapped would still compile and end up under each other's key.
Figures figuresOf(RegulatorDesign const& d)
{
    DesignVerification const& v = d.verification;
    return {methodName(d.method),
            v.relativeResidual,
            v.residualLimit,
            std::nullopt,
            v.symmetry,
            v.symmetryLimit,
            false,
            v.spectralAbscissa,
            v.stabilityMargin,
            v.stable(),
            ErrorEstimate{d.relativeErrorEstimate, accuracyNote(d)}};
}

// Here the error estimate comes from the verification, where the continuous overload takes it from
// the design itself.
Figures figuresOf(DiscreteRegulatorDesign const& d)
{
    DiscreteDesignVerification const& v = d.verification;
    return {methodName(d.method),
            v.relativeResidual,
            v.residualLimit,
            v.gainResidual,
            v.symmetry,
            v.symmetryLimit,
            true,
            v.spectralRadius,
            v.stabilityTolerance,
            v.stable(),
            ErrorEstimate{v.relativeErrorEstimate, accuracyNote(d)}};
}

Figures figuresOf(EstimatorDesign const& d)
{
    EstimatorVerification const& v = d.verification;
    // One type serves lqe and dlqe, so whether there is a gain residual is decided at run time and
    // not by the overload.
    std::optional<double> const gain =
        d.discrete ? std::optional<double>(v.gainResidual) : std::nullopt;
    return {d.method,
            v.relativeResidual,
            v.residualLimit,
            gain,
            v.symmetry,
            v.symmetryLimit,
            d.discrete,
            v.stabilityFigure,
            v.stabilityMargin,
            v.stable(),
            ErrorEstimate{v.relativeErrorEstimate, accuracyNote(d)}};
}

// The figures under the keys of the JSON result's "verification"
// (docs/results.md).
py::dict verificationOf(Figures const& f)
{
    py::dict out;
    out["method"] = f.method;
    out["relative_residual"] = f.relativeResidual;
    out["residual_limit"] = f.residualLimit;
    // A missing figure means a missing key, not a None value, so Python code should test with "in"
    // before reading it.
    if (f.gainResidual) {
        out["gain_residual"] = *f.gainResidual;
    }
    out["symmetry"] = f.symmetry;
    out["symmetry_limit"] = f.symmetryLimit;
    // The double integrator with unit weights, whose poles are -0.866 +- 0.5j, shows -0.866 as
    // spectral_abscissa; a sampled design with poles of magnitude 0.917 shows 0.917 as
    // spectral_radius.
    out[f.discrete ? "spectral_radius" : "spectral_abscissa"] = f.stability;
    out[f.discrete ? "stability_tolerance" : "stability_margin"] = f.stabilityMargin;
    out["stable"] = f.stable;
    if (f.accuracy) {
        out["relative_error_estimate"] = f.accuracy->estimate;
        if (!f.accuracy->note.empty()) {
            out["accuracy_note"] = f.accuracy->note;
        }
    }
    return out;
}

// (gain, solution, poles), with full_output the verification after them.
py::tuple designResult(Matrix<double> const& gain, Matrix<double> const& solution,
                       Matrix<Complex<double>> const& poles, bool const fullOutput,
                       py::dict const& verification)
{
    py::object const K = arrayOf(gain);
    py::object const S = arrayOf(solution);
    py::object const E = complexArrayOf(poles);
    // Without fullOutput the caller passes an empty dict, which is dropped here, so Python can
    // unpack exactly three values.
    return fullOutput ? py::make_tuple(K, S, E, verification) : py::make_tuple(K, S, E);
}

// The type of the design selects the figuresOf overload. That function runs only for full output,
// so an error estimate that lqr did not ask for is never read.
template <typename Design>
py::tuple regulatorResult(Design const& design, bool const fullOutput)
{
    return designResult(design.F, design.P, design.verification.closedLoopPoles, fullOutput,
                        fullOutput ? verificationOf(figuresOf(design)) : py::dict());
}

py::tuple estimatorResult(EstimatorDesign const& design, bool const fullOutput)
{
    return designResult(design.L, design.P, design.verification.poles, fullOutput,
                        fullOutput ? verificationOf(figuresOf(design)) : py::dict());
}

// Builds Python containers throughout and so needs the GIL. The inputs are numbered from 0 in the
// order of margins.inputs, while the minimum return difference is a single figure for the loop as
// a whole.
py::dict marginsOf(LoopMargins const& margins)
{
    py::list inputs;
    for (std::size_t i = 0; i < margins.inputs.size(); ++i) {
        InputMargins const& m = margins.inputs[i];
        py::dict entry;
        entry["input"] = i;
        entry["gain_margin_lower_db"] = m.gainMarginLowerDb;
        entry["gain_margin_upper_db"] = m.gainMarginUpperDb;
        entry["lower_gain_frequency_rad_s"] = m.lowerGainFrequency;
        entry["upper_gain_frequency_rad_s"] = m.upperGainFrequency;
        entry["phase_margin_deg"] = m.phaseMarginDeg;
        entry["crossover_rad_s"] = m.crossoverFrequency;
        entry["delay_margin_s"] = m.delayMargin;
        entry["gain_crossovers_rad_s"] = arrayOf(m.gainCrossovers);
        entry["phase_crossovers_rad_s"] = arrayOf(m.phaseCrossovers);
        inputs.append(entry);
    }
    py::dict minimum;
    minimum["value"] = margins.minReturnDifference;
    minimum["frequency_rad_s"] = margins.minReturnDifferenceFrequency;
    py::dict out;
    out["inputs"] = inputs;
    out["min_return_difference"] = minimum;
    return out;
}

// ---------------------------------------------------------------- the calls

// The regulator design(p) of the arguments, with the GIL released.
template <typename Designer>
py::tuple regulatorCall(py::handle A, py::handle B, py::handle Q, py::handle R, py::handle N,
                        bool const fullOutput, Designer const& design)
{
    RegulatorArguments const p = regulatorArguments(A, B, Q, R, N);
    // The design is an argument of regulatorResult, so it is finished and the GIL is back before
    // any result array is made. The lambda may hold p by reference because it runs before this
    // function returns.
    return regulatorResult(released([&] { return design(p); }), fullOutput);
}

}  // namespace

py::tuple lqr(py::handle A, py::handle B, py::handle Q, py::handle R, py::handle N,
              bool const fullOutput)
{
    // The error estimate only where full_output shows it.
    return regulatorCall(A, B, Q, R, N, fullOutput, [fullOutput](RegulatorArguments const& p) {
        // The same flag must govern this option and the result: regulatorResult reads the estimate
        // exactly when fullOutput is set.
        return designRegulator(p.A, p.B, p.Q, p.R, p.N, RegulatorOptions{fullOutput});
    });
}

py::tuple dlqr(py::handle A, py::handle B, py::handle Q, py::handle R, py::handle N,
               bool const fullOutput)
{
    return regulatorCall(A, B, Q, R, N, fullOutput, [](RegulatorArguments const& p) {
        return designDiscreteRegulator(p.A, p.B, p.Q, p.R, p.N);
    });
}

py::tuple lqe(py::handle A, py::handle G, py::handle C, py::handle QN, py::handle RN, py::handle NN,
              bool const fullOutput)
{
    EstimatorArguments const p = estimatorArguments(A, G, C, QN, RN, NN);
    // G travels inside p.noise together with the covariances, which is why only A and C are passed
    // beside it.
    EstimatorDesign const design = released([&] { return designEstimator(p.A, p.C, p.noise); });
    return estimatorResult(design, fullOutput);
}

py::tuple dlqe(py::handle A, py::handle G, py::handle C, py::handle QN, py::handle RN,
               py::handle NN, bool const fullOutput)
{
    EstimatorArguments const p = estimatorArguments(A, G, C, QN, RN, NN);
    EstimatorDesign const design =
        released([&] { return designDiscreteEstimator(p.A, p.C, p.noise); });
    return estimatorResult(design, fullOutput);
}

py::tuple c2d(py::handle A, py::handle B, double const dt)
{
    Matrix<double> const a = matrixArgument(A, "A");
    Matrix<double> const b = matrixArgument(B, "B");
    requireSquare(a, "A");
    requireShape(b, "B", a.rowCount(), anyCount, "as A");
    // Zero is refused here, whereas margins and damp accept it as the mark of a continuous system.
    double const T = sampleTimeArgument(dt, "dt", false);
    ZeroOrderHold const zoh = released([&] { return zeroOrderHold(a, b, T); });
    // Finite inputs can still overflow: A = [[1000]] with dt = 1 asks for e^1000, and doubles end
    // near e^709.8. The test stands after released() because the message calls py::repr, which
    // gives Python's own short form of the number, such as 0.1.
    if (!allFinite(zoh.Ad) || !allFinite(zoh.Bd)) {
        throw DesignError("the plant sampled at " + py::repr(py::float_(T)).cast<std::string>() +
                          " s overflows: e^(A dt) is beyond the range of doubles");
    }
    return py::make_tuple(arrayOf(zoh.Ad), arrayOf(zoh.Bd));
}

py::dict margins(py::handle A, py::handle B, py::handle K, double const dt)
{
    Matrix<double> const a = matrixArgument(A, "A");
    Matrix<double> const b = matrixArgument(B, "B");
    Matrix<double> const k = matrixArgument(K, "K");
    requireSquare(a, "A");
    requireShape(b, "B", a.rowCount(), anyCount, "as A");
    // K has the shape of B transposed, which is how lqr and dlqr return it: a 2 x 1 B needs a 1 x
    // 2 K.
    requireShape(k, "K", b.columnCount(), a.rowCount(),
                 "one row per column of B, a column per row of A");
    double const T = sampleTimeArgument(dt, "dt", true);
    LoopMargins const result = released([&] { return loopMargins(stateFeedbackLoop(a, b, k, T)); });
    return marginsOf(result);
}

py::tuple damp(py::handle A, double const dt)
{
    Matrix<double> const a = matrixArgument(A, "A");
    requireSquare(a, "A");
    double const T = sampleTimeArgument(dt, "dt", true);
    std::vector<Mode> const result = released([&] { return modes(a, T); });
    // numpy allocates these arrays, so they are made only once the GIL is held again. Index i
    // means the same mode in all three results.
    py::array_t<double> wn(static_cast<py::ssize_t>(result.size()));
    py::array_t<double> zeta(static_cast<py::ssize_t>(result.size()));
    // A single column, the form complexArrayOf turns into a 1-D array.
    Matrix<Complex<double>> poles(static_cast<unsigned>(result.size()), 1);
    for (std::size_t i = 0; i < result.size(); ++i) {
        wn.mutable_at(i) = result[i].wn;
        zeta.mutable_at(i) = result[i].zeta;
        poles(static_cast<int>(i), 0) = result[i].pole;
    }
    return py::make_tuple(wn, zeta, complexArrayOf(poles));
}

py::object design(std::string const& text, std::string const& source)
{
    // Both arguments are C++ strings and not Python objects, so they can be read while the GIL is
    // released.
    std::string const json =
        released([&] { return app::designFileResult(text, source, app::ReportFormat::json); });
    // Parsing the JSON text with Python's own module yields ordinary dicts, lists and numbers,
    // with no second conversion to keep in step with the report.
    return py::module_::import("json").attr("loads")(json);
}

}  // namespace lqr::python

// The sections of the text and JSON reports of a design file's result. Each
// report is a list of section writers (app/reports/text_report.cpp,
// app/reports/json_report.cpp), called in order; a result the program gains (a
// tracking design, an estimator, margins, modes) writes its sections in a
// file of its own and adds one row to each list: text sections at the end,
// JSON keys before "response". A section writes nothing when its result is
// absent.
#pragma once

#include <nlohmann/json.hpp>
#include <ostream>

#include "app/pipeline/design_result.hpp"
#include "matrix/matrix.hpp"

namespace lqr::app {

// Key order is kept as written.
using Json = nlohmann::ordered_json;

using TextSection = void (*)(std::ostream& os, DesignResult const& result);
using JsonSection = void (*)(Json& json, DesignResult const& result);

// The matrix as an array of rows.
Json rowsOf(Matrix<double> const& M);
// The verification figures of a regulator design: method, residual,
// symmetry, spectral abscissa (discrete: the gain residual and the spectral
// radius), their limits and whether it is stable.
Json verificationOf(RegulatorDesign const& design);
Json verificationOf(DiscreteRegulatorDesign const& design);
Json verificationOf(Regulator const& regulator);
// A complex number as [re, im].
Json complexOf(Complex<double> const& c);
// An n x 1 complex vector as an array of [re, im].
Json complexColumnOf(Matrix<Complex<double>> const& v);

}  // namespace lqr::app

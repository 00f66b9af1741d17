#include "app/built_in/aircraft_response.hpp"

#include <iostream>
#include <utility>

#include "app/built_in/aircraft_model.hpp"
#include "app/text/csv_line.hpp"
#include "response/closed_loop_run.hpp"
#include "response/response_measures.hpp"

namespace lqr {

namespace {

constexpr double stepSize = 0.01;
// The end of the run is a single-precision literal converted to double, as it
// has always been written; 30 is exact in single precision, so the loop's
// comparison is with exactly 30.0. Leave the literal as it is.
constexpr double endTime = 30.0f;

}  // namespace

void check_response(eq_of_motion<double>& f, Matrix<double>& F, Matrix<double> x, std::ostream& os)
{
    ResponseMeasures measures;
    os << responseColumnHeader << std::endl;
    simulateClosedLoop(f, F, std::move(x), stepSize, endTime,
                       [&](double const t, Matrix<double> const& state, Matrix<double> const& u) {
                           CsvLine line(os);
                           line.add(t);
                           for (unsigned i = 0; i < state.rowCount(); ++i) {
                               line.add(state(static_cast<int>(i), 0));
                           }
                           double const y = aircraft::flightPathAngle(state);
                           line.add(u(0, 0));
                           line.add(y);
                           line.end();
                           measures.update(y, t);
                       });

    os << responseMeasuresHeader << std::endl;
    CsvLine line(os);
    line.add(measures.overshoot());
    line.add(ResponseMeasures::steadyState);
    line.add(measures.settlingTime());
    line.end();
}

void check_response(eq_of_motion<double>& f, Matrix<double>& F, Matrix<double> x)
{
    check_response(f, F, std::move(x), std::cout);
}

}  // namespace lqr

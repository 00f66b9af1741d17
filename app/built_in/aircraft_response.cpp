#include "app/built_in/aircraft_response.hpp"

#include <iostream>
#include <utility>

#include "app/built_in/aircraft_model.hpp"
#include "app/text/csv_line.hpp"
#include "response/response_measures.hpp"
#include "response/runge_kutta.hpp"

namespace lqr {

namespace {

constexpr double stepSize = 0.01;
// The end of the run is a single-precision literal converted to double, as it
// has always been written; 30 is exact in single precision, so the loop's
// comparison is with exactly 30.0. Leave the literal as it is.
constexpr double endTime = 30.0f;

// Points the equation's input at the run's input matrix for as long as the
// run lasts, and clears it on every way out.
class InputBinding {
public:
    InputBinding(eq_of_motion<double>& f, Matrix<double>& input) : f_(f) { f_.setInput(&input); }
    ~InputBinding() { f_.setInput(nullptr); }
    InputBinding(InputBinding const&) = delete;
    InputBinding& operator=(InputBinding const&) = delete;

private:
    eq_of_motion<double>& f_;
};

}  // namespace

void check_response(eq_of_motion<double>& f, Matrix<double>& F, Matrix<double> x, std::ostream& os)
{
    ResponseMeasures measures;
    os << responseColumnHeader << std::endl;
    Matrix<double> input(F.rowCount(), 1);
    InputBinding const binding(f, input);
    // -F, the same for every step.
    Matrix<double> const minusF = negated(F);
    double t = stepSize;
    while (true) {
        // The feedback u = (-F) x, held during the step.
        input = minusF * x;
        x = nextByRK4(f, t, x, stepSize);
        CsvLine line(os);
        line.add(t);
        for (unsigned i = 0; i < x.rowCount(); ++i) {
            line.add(x(static_cast<int>(i), 0));
        }
        double const y = aircraft::flightPathAngle(x);
        line.add(input(0, 0));
        line.add(y);
        line.end();
        measures.update(y, t);

        double const next = t + stepSize;
        t = next;
        if (!(next < endTime)) {
            break;
        }
    }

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

// Benchmarks of the program's stages on the built-in aircraft: the Riccati
// design getP, one Runge-Kutta step of the closed loop and the whole
// step-response run. The reports go to a stream that formats every number as
// the program does and then discards the characters, so the cost of the
// formatting is counted and that of the terminal or file is not.
#include <ios>
#include <ostream>

#include <benchmark/benchmark.h>

#include "app/built_in/aircraft_model.hpp"
#include "app/built_in/aircraft_response.hpp"
#include "bench/discarding_buffer.hpp"
#include "design/riccati.hpp"
#include "matrix/matrix.hpp"
#include "response/eq_of_motion.hpp"
#include "response/runge_kutta.hpp"

namespace {

using lqr::Matrix;
using lqr::bench::DiscardingBuffer;

// The built-in problem and its design, as the program forms them.
struct Design {
    Matrix<double> A = lqr::aircraft::systemMatrix();
    Matrix<double> B = lqr::aircraft::inputMatrix();
    Matrix<double> Q =
        lqr::aircraft::stateWeight(lqr::aircraft::outputMatrix(), lqr::aircraft::outputWeight());
    Matrix<double> R = lqr::aircraft::inputWeight();
};

void riccatiDesign(benchmark::State& state)
{
    Design const d;
    DiscardingBuffer discard;
    std::ostream report(&discard);
    for (auto _ : state) {
        benchmark::DoNotOptimize(lqr::getP(d.A, d.B, d.Q, d.R, report));
    }
}
BENCHMARK(riccatiDesign);

// One step from the initial state with the input of the first step, -F x0.
void rungeKuttaStep(benchmark::State& state)
{
    Design const d;
    DiscardingBuffer discard;
    std::ostream report(&discard);
    Matrix<double> const F = lqr::feedbackGain(d.B, d.R, lqr::getP(d.A, d.B, d.Q, d.R, report));
    Matrix<double> const x0 = lqr::aircraft::initialState();
    Matrix<double> minusF = F.copy();
    minusF *= -1.0;
    Matrix<double> input = minusF * x0;
    lqr::eq_of_motion<double> motion(d.A.copy(), d.B.copy());
    motion.setInput(&input);
    for (auto _ : state) {
        benchmark::DoNotOptimize(lqr::nextByRK4(motion, 0.01, x0, 0.01));
    }
}
BENCHMARK(rungeKuttaStep);

// The 2999 steps of the run with their report lines.
void stepResponse(benchmark::State& state)
{
    Design const d;
    DiscardingBuffer discard;
    std::ostream report(&discard);
    Matrix<double> F = lqr::feedbackGain(d.B, d.R, lqr::getP(d.A, d.B, d.Q, d.R, report));
    Matrix<double> const x0 = lqr::aircraft::initialState();
    lqr::eq_of_motion<double> motion(d.A.copy(), d.B.copy());
    for (auto _ : state) {
        lqr::check_response(motion, F, x0, report);
    }
}
BENCHMARK(stepResponse)->Unit(benchmark::kMillisecond);

}  // namespace

// How the analysis's cost grows with the plant: the shared form of the loop,
// the margins of every input with the return difference, and the return
// difference alone, on the LQR loops of the random plants of the growth
// benchmarks (n states, n / 4 inputs), from 16 to 256 states. The "serial"
// benchmarks run on one thread (setAnalysisThreads(1)), the others on the
// machine's. The argument is the number of states;
// scripts/perf/fit_exponent.py fits the exponent (give it 64 256).
#include <benchmark/benchmark.h>

#include "analysis/loop_form.hpp"
#include "analysis/margins.hpp"
#include "analysis/parallel.hpp"
#include "bench/random_plant.hpp"
#include "design/regulator.hpp"

namespace {

using lqr::bench::Plant;

lqr::LoopRealisation loopOf(unsigned const n)
{
    Plant const p(n);
    return lqr::stateFeedbackLoop(p.A, p.B, lqr::designRegulator(p.A, p.B, p.Q, p.R).F);
}

void formOfTheLoop(benchmark::State& state)
{
    lqr::LoopRealisation const L = loopOf(static_cast<unsigned>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(lqr::LoopForm(L));
    }
}

template <unsigned threads>
void marginsOfTheLoop(benchmark::State& state)
{
    lqr::setAnalysisThreads(threads);
    lqr::LoopForm const form(loopOf(static_cast<unsigned>(state.range(0))));
    for (auto _ : state) {
        benchmark::DoNotOptimize(lqr::loopMargins(form));
    }
    lqr::setAnalysisThreads(0);
}

void returnDifferenceSerial(benchmark::State& state)
{
    lqr::setAnalysisThreads(1);
    lqr::LoopForm const form(loopOf(static_cast<unsigned>(state.range(0))));
    for (auto _ : state) {
        benchmark::DoNotOptimize(lqr::minimumReturnDifference(form));
    }
    lqr::setAnalysisThreads(0);
}

void marginsSerial(benchmark::State& state)
{
    marginsOfTheLoop<1>(state);
}

void marginsOnEveryCore(benchmark::State& state)
{
    marginsOfTheLoop<0>(state);
}

}  // namespace

BENCHMARK(formOfTheLoop)->RangeMultiplier(2)->Range(16, 256)->Unit(benchmark::kMillisecond);
BENCHMARK(marginsSerial)->RangeMultiplier(2)->Range(16, 256)->Unit(benchmark::kMillisecond);
BENCHMARK(marginsOnEveryCore)->RangeMultiplier(2)->Range(16, 256)->Unit(benchmark::kMillisecond);
BENCHMARK(returnDifferenceSerial)
    ->RangeMultiplier(2)
    ->Range(16, 256)
    ->Unit(benchmark::kMillisecond);

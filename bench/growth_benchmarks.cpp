// How the solvers' cost grows with the order: the Hessenberg reduction with
// its transform, the eigen solver and getP, on Hamiltonians of random
// stabilisable plants of 2 to 64 states (orders 4 to 128). The Hamiltonian
// is the eigen solver's input in the design, and the case where its own
// iteration often stalls and its robust path finishes (matrix/eigen.hpp).
// scripts/perf/fit_exponent.py fits the exponent of the growth from these
// benchmarks' JSON output.
#include <cmath>
#include <ostream>

#include <benchmark/benchmark.h>

#include "bench/discarding_buffer.hpp"
#include "bench/random_plant.hpp"
#include "design/riccati.hpp"
#include "matrix/matrix.hpp"

namespace {

using lqr::Matrix;
using lqr::bench::DiscardingBuffer;
using lqr::bench::Plant;

// The argument is the Hamiltonian's order, twice the plant's states.
void hessenbergOfTheHamiltonian(benchmark::State& state)
{
    auto const order = static_cast<unsigned>(state.range(0));
    Matrix<double> const H = Plant(order / 2).hamiltonian();
    for (auto _ : state) {
        Matrix<double> Q = lqr::identityMatrix(order);
        benchmark::DoNotOptimize(H.hessenberg(&Q));
        benchmark::DoNotOptimize(Q);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(hessenbergOfTheHamiltonian)
    ->RangeMultiplier(2)
    ->Range(4, 128)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity();

void eigenOfTheHamiltonian(benchmark::State& state)
{
    auto const order = static_cast<unsigned>(state.range(0));
    Matrix<double> const H = Plant(order / 2).hamiltonian();
    for (auto _ : state) {
        benchmark::DoNotOptimize(H.eigen(lqr::riccatiEigenTolerance));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(eigenOfTheHamiltonian)
    ->RangeMultiplier(2)
    ->Range(4, 128)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity();

void getP(benchmark::State& state)
{
    auto const order = static_cast<unsigned>(state.range(0));
    Plant const plant(order / 2);
    DiscardingBuffer discard;
    std::ostream report(&discard);
    for (auto _ : state) {
        benchmark::DoNotOptimize(lqr::getP(plant.A, plant.B, plant.Q, plant.R, report));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(getP)->RangeMultiplier(2)->Range(4, 128)->Unit(benchmark::kMicrosecond)->Complexity();

}  // namespace

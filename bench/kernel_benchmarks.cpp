// Benchmarks of the matrix library's decompositions of the field's methods
// at orders 16 to 256 (the Hessenberg reduction and the Schur decomposition
// also at 512, the order of the Hamiltonian of a 256-state plant): each is
// O(n^3), and the fitted complexity shows it. With LAPACKE the same run
// holds LAPACK's routines of the same methods beside them
// (kernel_lapack_benchmarks.cpp).
#include <cstdint>

#include <benchmark/benchmark.h>

#include "bench/kernel_matrices.hpp"
#include "matrix/matrix.hpp"

namespace {

using lqr::Matrix;
using lqr::bench::randomSquare;
using lqr::bench::stableSquare;

void balance(benchmark::State& state)
{
    auto const n = static_cast<unsigned>(state.range(0));
    Matrix<double> const A = randomSquare(n, 1);
    for (auto _ : state) {
        Matrix<double> B = A.copy();
        benchmark::DoNotOptimize(lqr::balance(B));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(balance)->RangeMultiplier(2)->Range(16, 256)->Unit(benchmark::kMicrosecond)->Complexity();

void hessenbergReduction(benchmark::State& state)
{
    auto const n = static_cast<unsigned>(state.range(0));
    Matrix<double> const A = randomSquare(n, 2);
    for (auto _ : state) {
        benchmark::DoNotOptimize(lqr::reduceToHessenberg(A));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(hessenbergReduction)
    ->RangeMultiplier(2)
    ->Range(16, 512)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNCubed);

void schurDecomposition(benchmark::State& state)
{
    auto const n = static_cast<unsigned>(state.range(0));
    Matrix<double> const A = randomSquare(n, 3);
    for (auto _ : state) {
        benchmark::DoNotOptimize(lqr::realSchurDecomposition(A));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(schurDecomposition)
    ->RangeMultiplier(2)
    ->Range(16, 512)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNCubed);

// The Francis iteration alone on the Hessenberg form of a Hamiltonian of
// state count/2 states, with its transformation: realSchur on T as it is
// and realSchurPadded on T's padded copy, the same bits. Orders 256 and 512
// have T's rows 2 and 4 kB apart.
template <bool padded>
void francisIteration(benchmark::State& state)
{
    auto const n = static_cast<unsigned>(state.range(0));
    lqr::HessenbergReduction const r = lqr::reduceToHessenberg(lqr::bench::hamiltonian(n / 2, 8));
    for (auto _ : state) {
        Matrix<double> T = r.H.copy();
        Matrix<double> Z = r.Q.copy();
        benchmark::DoNotOptimize(padded ? lqr::realSchurPadded(T, Z) : lqr::realSchur(T, Z));
    }
    state.SetComplexityN(state.range(0));
}
void iterationOrders(benchmark::internal::Benchmark* b)
{
    for (int const n : {128, 192, 256, 384, 512}) {
        b->Arg(n);
    }
    b->Unit(benchmark::kMillisecond);
}
BENCHMARK(francisIteration<false>)->Name("realSchur")->Apply(iterationOrders);
BENCHMARK(francisIteration<true>)->Name("realSchurPadded")->Apply(iterationOrders);

// The stable half of a Hamiltonian's spectrum to the top (n of 2n).
void schurReorderHamiltonian(benchmark::State& state)
{
    auto const n = static_cast<unsigned>(state.range(0));
    lqr::SchurDecomposition const s = lqr::realSchurDecomposition(lqr::bench::hamiltonian(n, 4));
    for (auto _ : state) {
        Matrix<double> T = s.T.copy();
        Matrix<double> Z = s.Z.copy();
        benchmark::DoNotOptimize(
            lqr::reorderSchur(T, Z, [](lqr::Complex<double> const& z) { return z.re < 0.0; }));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(schurReorderHamiltonian)
    ->RangeMultiplier(2)
    ->Range(16, 256)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNCubed);

void eigenvaluesOf(benchmark::State& state)
{
    auto const n = static_cast<unsigned>(state.range(0));
    Matrix<double> const A = randomSquare(n, 5);
    for (auto _ : state) {
        benchmark::DoNotOptimize(lqr::eigenvaluesOf(A));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(eigenvaluesOf)
    ->RangeMultiplier(2)
    ->Range(16, 256)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNCubed);

void continuousLyapunov(benchmark::State& state)
{
    auto const n = static_cast<unsigned>(state.range(0));
    Matrix<double> const A = stableSquare(n, 6);
    Matrix<double> const Q = lqr::identityMatrix(n);
    for (auto _ : state) {
        benchmark::DoNotOptimize(lqr::solveContinuousLyapunov(A, Q));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(continuousLyapunov)
    ->RangeMultiplier(2)
    ->Range(16, 256)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNCubed);

void discreteLyapunov(benchmark::State& state)
{
    auto const n = static_cast<unsigned>(state.range(0));
    Matrix<double> A = randomSquare(n, 7);
    A *= 0.9 / lqr::frobeniusNorm(A);
    Matrix<double> const Q = lqr::identityMatrix(n);
    for (auto _ : state) {
        benchmark::DoNotOptimize(lqr::solveDiscreteLyapunov(A, Q));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(discreteLyapunov)
    ->RangeMultiplier(2)
    ->Range(16, 256)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNCubed);

void cholesky(benchmark::State& state)
{
    auto const n = static_cast<unsigned>(state.range(0));
    Matrix<double> const M = randomSquare(n, 8);
    Matrix<double> A = M * M.transpose();
    for (int i = 0; i < static_cast<int>(n); ++i) {
        A(i, i) += 1.0;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(lqr::cholesky(A));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(cholesky)
    ->RangeMultiplier(2)
    ->Range(16, 256)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oNCubed);

}  // namespace

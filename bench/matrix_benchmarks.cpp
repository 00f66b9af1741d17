// Benchmarks of the matrix library: making and releasing a matrix; the
// product and the Hessenberg reduction of a generic matrix at orders 4 to
// 64, where the growth of their cost with n shows (n^3 for the product; for
// the reduction n^4 / 3 for each of its three products, since the dense
// reflector block of step k has (n-k-1)^2 entries, each used on n entries);
// the eigen solver on the program's 8 x 8 Hamiltonian and the inversion of a
// 4 x 4 complex matrix. The growth of the solvers on larger design problems
// is in growth_benchmarks.cpp.
#include <cmath>

#include <benchmark/benchmark.h>

#include "app/built_in/aircraft_model.hpp"
#include "design/riccati.hpp"
#include "matrix/matrix.hpp"

namespace {

using lqr::Complex;
using lqr::Matrix;

// An n x n matrix of generic values: no symmetry, no zero entries.
Matrix<double> genericMatrix(unsigned n)
{
    Matrix<double> m(n, n);
    for (int i = 0; i < static_cast<int>(n); ++i) {
        for (int j = 0; j < static_cast<int>(n); ++j) {
            m(i, j) = std::sin(1.0 + 1.7 * i + 0.3 * j);
        }
    }
    return m;
}

double nToTheFourth(benchmark::IterationCount n)
{
    double const order = static_cast<double>(n);
    return order * order * order * order;
}

// A 4 x 1 matrix made and released: its two blocks (elements and count)
// obtained, zeroed and freed. A run of the program makes 90,672 matrices.
void constructionAndRelease(benchmark::State& state)
{
    for (auto _ : state) {
        Matrix<double> m(4, 1);
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(constructionAndRelease);

void product(benchmark::State& state)
{
    auto const n = static_cast<unsigned>(state.range(0));
    Matrix<double> const a = genericMatrix(n);
    Matrix<double> const b = genericMatrix(n).transpose();
    for (auto _ : state) {
        benchmark::DoNotOptimize(a * b);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(product)->RangeMultiplier(2)->Range(4, 64)->Complexity(benchmark::oNCubed);

// With the transform accumulated, as the eigen solver calls it.
void hessenberg(benchmark::State& state)
{
    auto const n = static_cast<unsigned>(state.range(0));
    Matrix<double> const a = genericMatrix(n);
    for (auto _ : state) {
        Matrix<double> q = lqr::identityMatrix(n);
        benchmark::DoNotOptimize(a.hessenberg(&q));
        benchmark::DoNotOptimize(q);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(hessenberg)->RangeMultiplier(2)->Range(4, 64)->Complexity(nToTheFourth);

void eigenOfTheBuiltInHamiltonian(benchmark::State& state)
{
    Matrix<double> const C = lqr::aircraft::outputMatrix();
    Matrix<double> const H = lqr::hamiltonian(
        lqr::aircraft::systemMatrix(), lqr::aircraft::inputMatrix(),
        lqr::aircraft::stateWeight(C, lqr::aircraft::outputWeight()), lqr::aircraft::inputWeight());
    for (auto _ : state) {
        benchmark::DoNotOptimize(H.eigen(1e-9));
    }
}
BENCHMARK(eigenOfTheBuiltInHamiltonian);

// A diagonally dominant complex matrix: every pivot of the elimination is
// non-zero.
void complexInverse(benchmark::State& state)
{
    Matrix<Complex<double>> a(4, 4);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            a(i, j) = Complex<double>(std::sin(1.0 + i + 0.5 * j), std::cos(2.0 + 0.7 * i - j));
        }
        a(i, i) += Complex<double>(4.0, 1.0);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(a.inverse());
    }
}
BENCHMARK(complexInverse);

}  // namespace

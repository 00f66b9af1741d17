// The random plants of the growth and analysis benchmarks.
#pragma once

#include <cmath>
#include <random>

#include "design/riccati.hpp"
#include "matrix/matrix.hpp"

namespace lqr::bench {

// A random plant of n states and max(1, n/4) inputs with Gaussian entries
// (A scaled by 1/sqrt(n), so that its eigenvalues stay of order one), Q = I
// and R = I: stabilisable with probability one. The seed is the order.
struct Plant {
    lqr::Matrix<double> A;
    lqr::Matrix<double> B;
    lqr::Matrix<double> Q;
    lqr::Matrix<double> R;

    explicit Plant(unsigned const n)
        : A(n, n), B(n, inputsOf(n)), Q(lqr::identityMatrix(n)), R(lqr::identityMatrix(inputsOf(n)))
    {
        std::mt19937_64 rng(n);
        std::normal_distribution<double> gauss;
        for (int i = 0; i < static_cast<int>(n); ++i) {
            for (int j = 0; j < static_cast<int>(n); ++j) {
                A(i, j) = gauss(rng) / std::sqrt(static_cast<double>(n));
            }
            for (int j = 0; j < static_cast<int>(inputsOf(n)); ++j) {
                B(i, j) = gauss(rng);
            }
        }
    }

    static unsigned inputsOf(unsigned const n) { return n < 4 ? 1 : n / 4; }

    lqr::Matrix<double> hamiltonian() const { return lqr::hamiltonian(A, B, Q, R); }
};

}  // namespace lqr::bench

// The frequency response of a loop realisation by a plain complex Gaussian
// elimination, for tests that check the analysis's own responses and
// crossings from outside it.
#pragma once

#include <complex>
#include <utility>
#include <vector>

#include "analysis/loop.hpp"

namespace lqr::test {

using Cx = std::complex<double>;

// C (s I - A)^-1 B + D by Gaussian elimination with partial pivoting.
inline std::vector<std::vector<Cx>> response(LoopRealisation const& L, Cx const s)
{
    int const n = static_cast<int>(L.stateCount());
    int const m = static_cast<int>(L.inputCount());
    std::vector<std::vector<Cx>> M(static_cast<std::size_t>(n), std::vector<Cx>(n + m));
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            M[i][j] = (i == j ? s : Cx(0.0)) - L.A(i, j);
        }
        for (int j = 0; j < m; ++j) {
            M[i][n + j] = L.B(i, j);
        }
    }
    for (int k = 0; k < n; ++k) {
        int p = k;
        for (int i = k + 1; i < n; ++i) {
            p = std::abs(M[i][k]) > std::abs(M[p][k]) ? i : p;
        }
        std::swap(M[k], M[p]);
        for (int i = k + 1; i < n; ++i) {
            Cx const f = M[i][k] / M[k][k];
            for (int j = k; j < n + m; ++j) {
                M[i][j] -= f * M[k][j];
            }
        }
    }
    for (int k = n - 1; k >= 0; --k) {
        for (int j = n; j < n + m; ++j) {
            for (int q = k + 1; q < n; ++q) {
                M[k][j] -= M[k][q] * M[q][j];
            }
            M[k][j] /= M[k][k];
        }
    }
    std::vector<std::vector<Cx>> G(static_cast<std::size_t>(m), std::vector<Cx>(m));
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < m; ++j) {
            G[i][j] = L.D(i, j);
            for (int k = 0; k < n; ++k) {
                G[i][j] += L.C(i, k) * M[k][n + j];
            }
        }
    }
    return G;
}

}  // namespace lqr::test

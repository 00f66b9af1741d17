/*
 * Rewrites a loop of plant, estimates and integrators in coordinates where the estimation error is
 * a state of its own. Parts maps each new state to its places in the old vector; rowEntry applies
 * the inverse change from the left, columnEntry the change from the right. A takes both, B only
 * the first and C only the second, and unseparatedVectors takes vectors back. The state count is
 * checked before an index is formed.
 */
#include "system/separated_states.hpp"

#include <string>

namespace lqr {

namespace {

void checkStates(std::uint32_t const states, std::uint32_t const n, std::uint32_t const p)
{
    if (states != 2 * n + p) {
        throw MatrixException("the separated states: the loop has " + std::to_string(states) +
                              " states for " + std::to_string(n) + " plant states, their " +
                              std::to_string(n) + " estimates and " + std::to_string(p) +
                              " integrators");
    }
}

// Where the separated state k of w = [x; xi; e] lies in z = [x; xh; xi]: the
// entry of its first part (x or xi), and of xh for e.
struct Parts {
    std::uint32_t n;
    std::uint32_t p;
    bool isError(std::uint32_t const k) const { return k >= n + p; }
    // z's index of x_k, xi_k (k < n + p) or, for e_k, of x_k.
    std::uint32_t first(std::uint32_t const k) const
    {
        if (k < n) {
            return k;
        }
        // With n = 2 and p = 1, z is [x0 x1 xh0 xh1 xi0]: k = 2 (xi0) gives 4, and k = 4 (e1)
        // gives 1, with estimate(4) = 3.
        return k < n + p ? 2 * n + (k - n) : k - n - p;
    }
    // For error states only: with k below n + p the unsigned difference wraps and the index means
    // nothing.
    std::uint32_t estimate(std::uint32_t const k) const { return n + (k - n - p); }
};

// Row k of S^-1 M: x_k and xi_k are z's own rows, e_k is x_k less xh_k.
double rowEntry(Matrix<double> const& M, Parts const& w, std::uint32_t const k,
                std::uint32_t const j)
{
    int const c = static_cast<int>(j);
    double const own = M(static_cast<int>(w.first(k)), c);
    return w.isError(k) ? own - M(static_cast<int>(w.estimate(k)), c) : own;
}

// Column k of M S: x_k takes z's columns x_k and xh_k, xi_k its own, e_k
// minus the column xh_k.
template <typename Column>
double columnEntry(Column const& column, Parts const& w, std::uint32_t const n,
                   std::uint32_t const k)
{
    // Since xh_k = x_k - e_k, the column of S for x_k has two ones and the one for e_k a single
    // -1.
    if (k < n) {
        return column(k) + column(n + k);
    }
    if (!w.isError(k)) {
        return column(w.first(k));
    }
    return -column(w.estimate(k));
}

Matrix<double> separatedMatrix(Matrix<double> const& M, std::uint32_t const n,
                               std::uint32_t const p)
{
    Parts const w{n, p};
    std::uint32_t const size = 2 * n + p;
    // The left product S^-1 M is finished before S is applied from the right. An entry in an e row
    // and an x column thus combines four entries of M.
    Matrix<double> rows(size, size);
    for (std::uint32_t k = 0; k < size; ++k) {
        for (std::uint32_t j = 0; j < size; ++j) {
            rows(static_cast<int>(k), static_cast<int>(j)) = rowEntry(M, w, k, j);
        }
    }
    Matrix<double> result(size, size);
    for (std::uint32_t i = 0; i < size; ++i) {
        auto const column = [&](std::uint32_t const j) {
            return rows(static_cast<int>(i), static_cast<int>(j));
        };
        for (std::uint32_t k = 0; k < size; ++k) {
            result(static_cast<int>(i), static_cast<int>(k)) = columnEntry(column, w, n, k);
        }
    }
    return result;
}

}  // namespace

StateSpace separatedStates(StateSpace const& S, std::uint32_t const n, std::uint32_t const p)
{
    checkStates(S.stateCount(), n, p);
    Parts const w{n, p};
    std::uint32_t const size = 2 * n + p;
    // The copy carries D and the sample time over unchanged, as a change of state touches neither.
    StateSpace result = S;
    result.A = separatedMatrix(S.A, n, p);
    result.B = Matrix<double>(size, S.inputCount());
    for (std::uint32_t k = 0; k < size; ++k) {
        for (std::uint32_t j = 0; j < S.inputCount(); ++j) {
            result.B(static_cast<int>(k), static_cast<int>(j)) = rowEntry(S.B, w, k, j);
        }
    }
    result.C = Matrix<double>(S.outputCount(), size);
    for (std::uint32_t i = 0; i < S.outputCount(); ++i) {
        auto const column = [&](std::uint32_t const j) {
            return S.C(static_cast<int>(i), static_cast<int>(j));
        };
        for (std::uint32_t k = 0; k < size; ++k) {
            result.C(static_cast<int>(i), static_cast<int>(k)) = columnEntry(column, w, n, k);
        }
    }
    return result;
}

Matrix<double> separatedClosedLoop(Matrix<double> const& M, std::uint32_t const n,
                                   std::uint32_t const p)
{
    checkStates(M.rowCount(), n, p);
    Matrix<double> result = separatedMatrix(M, n, p);
    // For n = 2 and p = 1 this clears rows 3 and 4 in columns 0 to 2. M must belong to a loop
    // whose estimation error moves by itself: in another matrix this would erase real coupling.
    for (std::uint32_t k = n + p; k < 2 * n + p; ++k) {
        for (std::uint32_t j = 0; j < n + p; ++j) {
            result(static_cast<int>(k), static_cast<int>(j)) = 0.0;
        }
    }
    return result;
}

Matrix<Complex<double>> unseparatedVectors(Matrix<Complex<double>> const& V, std::uint32_t const n,
                                           std::uint32_t const p)
{
    checkStates(V.rowCount(), n, p);
    Matrix<Complex<double>> result(V.rowCount(), V.columnCount());
    for (int c = 0; c < static_cast<int>(V.columnCount()); ++c) {
        // Only the estimate needs arithmetic: x = 3 and e = 1 give xh = 2.
        for (std::uint32_t i = 0; i < n; ++i) {
            Complex<double> const x = V(static_cast<int>(i), c);
            Complex<double> const e = V(static_cast<int>(n + p + i), c);
            result(static_cast<int>(i), c) = x;
            result(static_cast<int>(n + i), c) = Complex<double>(x.re - e.re, x.im - e.im);
        }
        for (std::uint32_t i = 0; i < p; ++i) {
            result(static_cast<int>(2 * n + i), c) = V(static_cast<int>(n + i), c);
        }
    }
    return result;
}

}  // namespace lqr

// The modes of a plant that its measurements do not see: the detectability
// test of the estimator and the states that dominate such a mode
// (design/estimator.hpp).
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "design/eigenvalue_text.hpp"
#include "design/estimator.hpp"
#include "design/stabilisability.hpp"
#include "matrix/qr_decomposition.hpp"
#include "system/state_shares.hpp"

namespace lqr {

namespace {

// A vector in the kernel of [A - lambda I; C_m], by QR with column pivoting of its real form: with
// the numerical rank r, the pivoted R's leading r x r block solved against its column r, that
// column's unknown set to one and the rest to zero.
struct Kernel {
    std::vector<Complex<double>> vector;
    // The kernel's dimension over the reals (twice the complex one for a
    // complex lambda).
    int dimension;
};

Kernel kernelOf(Matrix<double> const& A, Matrix<double> const& Cm, Complex<double> const& lambda)
{
    int const n = static_cast<int>(A.rowCount());
    int const q = static_cast<int>(Cm.rowCount());
    bool const real = lambda.im == 0.0;
    int const copies = real ? 1 : 2;
    // For lambda = a + b i and the mode x + i y: [[A - a I, b I], [-b I, A - a I],
    // [C_m, 0], [0, C_m]] [x; y] = 0.
    Matrix<double> K(static_cast<unsigned>(copies * (n + q)), static_cast<unsigned>(copies * n));
    for (int block = 0; block < copies; ++block) {
        int const row = block * n;
        int const column = block * n;
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                K(row + i, column + j) = A(i, j) - (i == j ? lambda.re : 0.0);
            }
        }
        for (int i = 0; i < q; ++i) {
            for (int j = 0; j < n; ++j) {
                K(copies * n + block * q + i, column + j) = Cm(i, j);
            }
        }
    }
    if (!real) {
        for (int i = 0; i < n; ++i) {
            K(i, n + i) = lambda.im;
            K(n + i, i) = -lambda.im;
        }
    }
    int const columns = copies * n;
    std::vector<int> const order = qr_detail::triangularize(K, nullptr, true);
    double const largest = std::fabs(K(0, 0));
    int rank = 0;
    while (rank < columns && std::fabs(K(rank, rank)) > rankTolerance * largest) {
        ++rank;
    }
    // A computed eigenvalue can leave the matrix of full numerical rank: the
    // direction of its smallest pivot is then the kernel's.
    rank = std::min(rank, columns - 1);
    std::vector<double> z(static_cast<std::size_t>(columns), 0.0);
    z[static_cast<std::size_t>(rank)] = 1.0;
    for (int i = rank - 1; i >= 0; --i) {
        double s = -K(i, rank);
        for (int j = i + 1; j < rank; ++j) {
            s -= K(i, j) * z[static_cast<std::size_t>(j)];
        }
        z[static_cast<std::size_t>(i)] = s / K(i, i);
    }
    std::vector<double> v(static_cast<std::size_t>(columns), 0.0);
    for (int j = 0; j < columns; ++j) {
        v[static_cast<std::size_t>(order[static_cast<std::size_t>(j)])] =
            z[static_cast<std::size_t>(j)];
    }
    std::vector<Complex<double>> vector(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        vector[static_cast<std::size_t>(i)] = Complex<double>(
            v[static_cast<std::size_t>(i)], real ? 0.0 : v[static_cast<std::size_t>(n + i)]);
    }
    return {vector, columns - rank};
}

std::string stateName(std::vector<std::string> const& names, int const i)
{
    if (static_cast<std::size_t>(i) < names.size()) {
        return names[static_cast<std::size_t>(i)];
    }
    std::string name = std::to_string(i + 1);
    name.insert(name.begin(), 'x');
    return name;
}

}  // namespace

std::optional<UndetectableMode> undetectableMode(Matrix<double> const& A, Matrix<double> const& Cm,
                                                 bool const discrete)
{
    std::optional<Complex<double>> const lambda =
        discrete ? uncontrollableUnstableDiscreteMode(A.transpose(), Cm.transpose())
                 : uncontrollableUnstableMode(A.transpose(), Cm.transpose());
    if (!lambda) {
        return std::nullopt;
    }
    // The mode v (A v = lambda v, C_m v = 0) and the left eigenvector w of A
    // (A^T conj(w) = lambda conj(w)) give the states' participation.
    // A left eigenvector is one of a kind only where lambda's eigenspace is
    // one-dimensional; elsewhere the shares are those of |v_i|.
    Kernel const right = kernelOf(A, Cm, *lambda);
    Kernel const left = kernelOf(A.transpose(), Matrix<double>(0, A.columnCount()), *lambda);
    std::optional<std::vector<Complex<double>>> w;
    if (left.dimension == (lambda->im == 0.0 ? 1 : 2)) {
        w = left.vector;
        for (Complex<double>& entry : *w) {
            entry = Complex<double>(entry.re, -entry.im);
        }
    }
    std::vector<int> states;
    for (StateShare const& share : dominantStates(participationWeights(right.vector, w).weights)) {
        states.push_back(static_cast<int>(share.state));
    }
    return UndetectableMode{*lambda, states};
}

std::string undetectableModeText(UndetectableMode const& mode,
                                 std::vector<std::string> const& stateNames)
{
    std::string text = "(A, C_m) is not detectable: the mode " + eigenvalueText(mode.eigenvalue) +
                       " of A is not seen by the measurements; it lies mainly in ";
    for (std::size_t k = 0; k < mode.dominantStates.size(); ++k) {
        if (k > 0) {
            text += k + 1 == mode.dominantStates.size() ? " and " : ", ";
        }
        text += stateName(stateNames, mode.dominantStates[k]);
    }
    return text;
}

}  // namespace lqr

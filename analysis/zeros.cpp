#include "analysis/zeros.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <tuple>

#include "analysis/system_balancing.hpp"
#include "matrix/eigen_decomposition.hpp"
#include "matrix/reflector.hpp"

namespace lqr {

namespace {

constexpr double eps = std::numeric_limits<double>::epsilon();

// The power of two nearest to x > 0 on a logarithmic scale, within 2^+-500.
double powerOfTwoNear(double const x)
{
    int exponent = 0;
    double const fraction = std::frexp(x, &exponent);  // x = fraction 2^exponent
    if (fraction < 0.70710678118654752) {
        --exponent;
    }
    return std::ldexp(1.0, std::clamp(exponent, -500, 500));
}

// G's zeros are unit times those of (A, b, c, d), scaled by powers of two
// alone: the states balanced, A and b divided by unit = 2^k near ||A||_F
// (the zeros of c (s I - A / u)^-1 b / u + d are those of G over u), the
// output scaled so that ||b|| ||c|| is about ||A||^2 (||b||^2 for A = 0), and
// the states balanced again.
struct ScaledSystem {
    Matrix<double> A{0, 0};
    Matrix<double> b{0, 0};
    Matrix<double> c{0, 0};
    double d = 0.0;
    double unit = 1.0;
};

ScaledSystem scaledSystem(LoopRealisation const& G)
{
    ScaledSystem s{G.A.copy(), G.B.copy(), G.C.copy(), G.D(0, 0), 1.0};
    std::size_t const n = G.stateCount();
    analysis_detail::balanceSystem(s.A, s.b, s.c);
    double const a = frobeniusNorm(s.A);
    if (a > 0.0) {
        s.unit = powerOfTwoNear(a);
        kernels::scale(1.0 / s.unit, kernels::data(s.A), n * n);
        kernels::scale(1.0 / s.unit, kernels::data(s.b), n);
    }
    double const bSize = frobeniusNorm(s.b);
    double const cSize = frobeniusNorm(s.c);
    if (bSize > 0.0 && cSize > 0.0) {
        double const nu = a > 0.0 ? frobeniusNorm(s.A) : bSize;
        double const f = powerOfTwoNear((nu / bSize) * (nu / cSize));
        kernels::scale(f, kernels::data(s.c), n);
        s.d *= f;
    }
    analysis_detail::balanceSystem(s.A, s.b, s.c);
    return s;
}

// The relative degree r of the scaled system, 0 when d is nonzero, else
// q + 1 for the first Markov parameter m_q = c A^q b that is nonzero: larger
// than (n + 1) times the first-order bound of its rounding,
//   eps (||c A^q|| ||b|| + ||c|| ||A^q b|| + ||A|| sum_{p < q} ||c A^p|| ||A^(q-1-p) b||),
// the change of m_q that perturbations of A, b and c of eps their size can
// make; d likewise against eps ||[[A, b], [c, d]]||. Nothing when every m_q,
// q < n, is zero so: G is zero to rounding.
std::optional<std::size_t> relativeDegree(ScaledSystem const& s)
{
    std::size_t const n = s.A.rowCount();
    double const slack = static_cast<double>(n + 1);
    double const aSize = frobeniusNorm(s.A);
    double const size =
        std::hypot(std::hypot(aSize, frobeniusNorm(s.b)), std::hypot(frobeniusNorm(s.c), s.d));
    if (std::fabs(s.d) > slack * eps * size) {
        return 0;
    }
    double const* const a = kernels::data(s.A);
    // x = c A^q and y = A^q b, with their norms ra[q] and sb[q].
    std::vector<double> x(kernels::data(s.c), kernels::data(s.c) + n);
    std::vector<double> y(kernels::data(s.b), kernels::data(s.b) + n);
    std::vector<double> next(n);
    std::vector<double> ra;
    std::vector<double> sb;
    double const* const c = kernels::data(s.c);
    for (std::size_t q = 0; q < n; ++q) {
        ra.push_back(kernels::norm2(x.data(), n, 1));
        sb.push_back(kernels::norm2(y.data(), n, 1));
        double bound = ra[q] * sb[0] + ra[0] * sb[q];
        for (std::size_t p = 0; p < q; ++p) {
            bound += aSize * ra[p] * sb[q - 1 - p];
        }
        if (std::fabs(kernels::dot(c, y.data(), n)) > slack * eps * bound) {
            return q + 1;
        }
        std::fill(next.begin(), next.end(), 0.0);
        for (std::size_t i = 0; i < n; ++i) {
            kernels::axpy(x[i], a + i * n, next.data(), n);
        }
        x.swap(next);
        for (std::size_t i = 0; i < n; ++i) {
            next[i] = kernels::dot(a + i * n, y.data(), n);
        }
        y.swap(next);
    }
    return std::nullopt;
}

// Ascending magnitude, then real part, a pair's positive imaginary part first.
void sortByMagnitude(std::vector<Complex<double>>& zeros)
{
    auto const key = [](Complex<double> const& z) {
        return std::tuple(std::hypot(z.re, z.im), z.re, -z.im);
    };
    std::sort(zeros.begin(), zeros.end(),
              [&](Complex<double> const& x, Complex<double> const& y) { return key(x) < key(y); });
}

}  // namespace

std::vector<Complex<double>> scalarZeros(LoopRealisation const& G)
{
    checkLoop(G);
    if (G.inputCount() != 1) {
        throw MatrixException("the zeros: the loop has " + std::to_string(G.inputCount()) +
                              " inputs, they are those of a loop of one input");
    }
    std::size_t const n = G.stateCount();
    ScaledSystem s = scaledSystem(G);
    std::optional<std::size_t> const degree = relativeDegree(s);
    if (!degree || *degree == n) {
        return {};  // zero to rounding, or no finite zero
    }
    // The system of order k: A's leading k x k block, b's first k entries,
    // the row c's first k entries, and d.
    double* const a = kernels::data(s.A);
    double* const b = kernels::data(s.b);
    std::vector<double> row(kernels::data(s.c), kernels::data(s.c) + n);
    double d = s.d;
    std::vector<double> v(n);
    std::vector<double> work(n);
    for (std::size_t k = n;; --k) {
        // H = I - tau v v^T with c H = gamma e_k^T (v's 1 last), on the states.
        double gamma = row[k - 1];
        std::copy(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(k - 1), v.begin());
        double const tau = reflector::makeReflector(gamma, v.data(), k - 1, 1);
        v[k - 1] = 1.0;
        reflector::applyFromTheLeft(v.data(), k, tau, s.A, 0, 0, k, work.data());
        reflector::applyFromTheRight(v.data(), k, tau, s.A, 0, 0, k);
        reflector::applyFromTheLeft(v.data(), k, tau, s.b, 0, 0, 1, work.data());
        if (n - k == *degree) {
            // The pencil [[A - lambda I, b], [gamma e_k^T, d]], d nonzero: its
            // k finite eigenvalues are those of A - (gamma / d) b e_k^T.
            Matrix<double> Z(static_cast<unsigned>(k), static_cast<unsigned>(k));
            double* const z = kernels::data(Z);
            double const ratio = gamma / d;
            for (std::size_t i = 0; i < k; ++i) {
                std::copy(a + i * n, a + i * n + k, z + i * k);
                z[i * k + k - 1] -= ratio * b[i];
            }
            std::vector<Complex<double>> zeros = eigenvaluesOf(Z);
            for (Complex<double>& zero : zeros) {
                zero = Complex<double>(zero.re * s.unit, zero.im * s.unit);
            }
            sortByMagnitude(zeros);
            return zeros;
        }
        // d is zero: the last row [0 .. 0 gamma, 0] removes the last state,
        // leaving the system (A11, b1, a21, b2) of order k - 1.
        d = b[k - 1];
        std::copy(a + (k - 1) * n, a + (k - 1) * n + (k - 1), row.begin());
    }
}

std::vector<Complex<double>> loopZeros(LoopRealisation const& L, std::uint32_t const input)
{
    return scalarZeros(singleInputLoop(L, input));
}

}  // namespace lqr

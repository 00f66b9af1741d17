#include "analysis/crossing_search.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>

#include "matrix/eigen_decomposition.hpp"
#include "matrix/quasi_triangular.hpp"

namespace lqr::analysis_detail {

namespace {

constexpr double eps = std::numeric_limits<double>::epsilon();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// An eigenvalue counts as near the imaginary axis when its real part is at
// most this, relative to its size and to the matrix's; the refinement on the
// frequency response then decides.
constexpr double axisTolerance = 1e-6;

// How far sigma^2 stays from the poles' squares: the least of
// |lambda^2 + sigma^2| / (|lambda|^2 + sigma^2), 1 far from every pole.
double clearance(std::vector<Complex<double>> const& poles, double const sigma)
{
    double least = 1.0;
    for (Complex<double> const& p : poles) {
        std::complex<double> const l(p.re, p.im);
        double const size = std::norm(l) + sigma * sigma;
        least = std::min(least, std::abs(l * l + sigma * sigma) / size);
    }
    return least;
}

}  // namespace

SquaredZeros::SquaredZeros(Matrix<double> const& T) : T_(T)
{
    std::size_t const n = T.rowCount();
    if (n == 0) {
        return;
    }
    square_ = T * T;
    std::vector<Complex<double>> const poles = quasiTriangularEigenvalues(T);
    double smallest = HUGE_VAL;
    double largest = 0.0;
    for (Complex<double> const& p : poles) {
        double const size = std::hypot(p.re, p.im);
        if (size > 0.0) {
            smallest = std::min(smallest, size);
            largest = std::max(largest, size);
        }
    }
    double const middle = largest > 0.0 ? std::sqrt(smallest * largest) : 1.0;
    for (double const factor : {1.0, 0.5772156649015329, 1.2020569031595942, 2.6854520010653062,
                                0.3183098861837907, 4.6692016091029907}) {
        shifts_.push_back(middle * factor);
    }
    // The clearest of the candidates first; the others serve where it is a
    // zero of an input's function.
    std::stable_sort(shifts_.begin(), shifts_.end(),
                     [&](double a, double b) { return clearance(poles, a) > clearance(poles, b); });
    inverse_ = shiftedInverse(shifts_.front());
}

Matrix<double> SquaredZeros::shiftedInverse(double const sigma) const
{
    std::uint32_t const n = T_.rowCount();
    Matrix<double> N = square_.copy();
    for (std::uint32_t i = 0; i < n; ++i) {
        N(static_cast<int>(i), static_cast<int>(i)) += sigma * sigma;
    }
    return solveQuasiTriangular(N, identityMatrix(n));
}

std::vector<Complex<double>> SquaredZeros::ofRealPart(double const alpha, double const* const c,
                                                      double const* const b) const
{
    std::size_t const n = T_.rowCount();
    // c T.
    std::vector<double> cT(n, 0.0);
    double const* const t = kernels::data(T_);
    for (std::size_t k = 0; k < n; ++k) {
        kernels::axpy(c[k], t + k * n, cT.data(), n);
    }
    return zeros(alpha, cT, b);
}

std::vector<Complex<double>> SquaredZeros::ofImaginaryPart(double const* const c,
                                                           double const* const b) const
{
    return zeros(0.0, std::vector<double>(c, c + T_.rowCount()), b);
}

std::vector<Complex<double>> SquaredZeros::zeros(double const alpha, std::vector<double> const& c,
                                                 double const* const b) const
{
    std::size_t const n = T_.rowCount();
    if (n == 0) {
        return {};
    }
    for (std::size_t q = 0; q < shifts_.size(); ++q) {
        Matrix<double> const K = q == 0 ? inverse_ : shiftedInverse(shifts_[q]);
        double const* const k = kernels::data(K);
        std::vector<double> Kb(n);
        std::vector<double> cK(n, 0.0);
        for (std::size_t i = 0; i < n; ++i) {
            Kb[i] = kernels::dot(k + i * n, b, n);
            kernels::axpy(c[i], k + i * n, cK.data(), n);
        }
        double const cKb = kernels::dot(c.data(), Kb.data(), n);
        double size = std::fabs(alpha);
        for (std::size_t i = 0; i < n; ++i) {
            size += std::fabs(c[i] * Kb[i]);
        }
        double const schur = alpha - cKb;
        if (!(std::fabs(schur) > 1e-8 * size)) {
            continue;  // z0 is (nearly) a zero: another shift
        }
        Matrix<double> W = K.copy();
        double* const w = kernels::data(W);
        for (std::size_t i = 0; i < n; ++i) {
            kernels::axpy(Kb[i] / schur, cK.data(), w + i * n, n);
        }
        double const z0 = -shifts_[q] * shifts_[q];
        std::vector<Complex<double>> points;
        for (Complex<double> const& mu : eigenvaluesOf(W)) {
            double const size2 = mu.re * mu.re + mu.im * mu.im;
            if (!(size2 > 0.0)) {
                continue;
            }
            std::complex<double> const z(z0 + mu.re / size2, -mu.im / size2);
            std::complex<double> const s = std::sqrt(z);
            points.emplace_back(s.real(), s.imag());
        }
        return points;
    }
    return {};
}

std::vector<double> axisPoints(std::vector<Complex<double>> const& points, double const scale)
{
    std::vector<double> frequencies;
    for (Complex<double> const& s : points) {
        double const size = std::hypot(s.re, s.im);
        if (!std::isfinite(size) || s.im == 0.0) {
            continue;
        }
        if (std::fabs(s.re) <= axisTolerance * (size + scale)) {
            frequencies.push_back(std::fabs(s.im));
        }
    }
    return frequencies;
}

// The root of f nearest w0 inside (0, top), bracketed by steps that grow
// from the rounding level of w0 to a quarter of w0 and bisected to the last
// bit; nothing when f does not change its sign near w0. The bracket stays
// clear of 0 and of top, where the phase function vanishes by itself.
std::optional<double> refineRoot(std::function<double(double)> const& f, double const w0,
                                 double const top)
{
    if (!(w0 > 0.0) || !std::isfinite(w0)) {
        return std::nullopt;
    }
    double const f0 = f(w0);
    if (!std::isfinite(f0)) {
        return std::nullopt;
    }
    if (f0 == 0.0) {
        return w0;
    }
    double a = notANumber;
    double b = notANumber;
    for (double h = 64.0 * eps * w0; h <= 0.25 * w0; h *= 4.0) {
        double const left = w0 - h;
        double const right = std::min(w0 + h, 0.5 * (w0 + top));
        double const fl = f(left);
        double const fr = f(right);
        if (std::isfinite(fl) && (fl < 0.0) != (f0 < 0.0)) {
            a = left;
            b = w0;
            break;
        }
        if (std::isfinite(fr) && (fr < 0.0) != (f0 < 0.0)) {
            a = w0;
            b = right;
            break;
        }
    }
    if (std::isnan(a)) {
        return std::nullopt;
    }
    double fa = f(a);
    for (int iteration = 0; iteration < 200; ++iteration) {
        double const middle = 0.5 * (a + b);
        if (middle <= a || middle >= b) {
            break;
        }
        double const fm = f(middle);
        if (fm == 0.0) {
            return middle;
        }
        if ((fm < 0.0) == (fa < 0.0)) {
            a = middle;
            fa = fm;
        } else {
            b = middle;
        }
    }
    return 0.5 * (a + b);
}

std::vector<double> distinct(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    std::vector<double> result;
    for (double const v : values) {
        if (result.empty() || v == HUGE_VAL ||
            std::fabs(v - result.back()) > 1e-9 * std::max(v, 1e-300)) {
            result.push_back(v);
        }
    }
    return result;
}

}  // namespace lqr::analysis_detail

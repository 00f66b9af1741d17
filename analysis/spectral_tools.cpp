#include "analysis/spectral_tools.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace lqr::analysis_detail {

std::vector<double> singularValues(Matrix<Complex<double>> const& M)
{
    int const m = static_cast<int>(M.rowCount());
    int const columns = static_cast<int>(M.columnCount());
    // Column-major working copy: column j is re[j m ..], im[j m ..].
    std::vector<double> re(static_cast<std::size_t>(m) * static_cast<std::size_t>(columns));
    std::vector<double> im(re.size());
    auto const index = [m](int const i, int const j) {
        return static_cast<std::size_t>(j) * static_cast<std::size_t>(m) +
               static_cast<std::size_t>(i);
    };
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < columns; ++j) {
            re[index(i, j)] = M(i, j).re;
            im[index(i, j)] = M(i, j).im;
        }
    }
    // Sweeps of complex plane rotations that make every pair of columns
    // orthogonal. For the pair (a_p, a_q) with a_p^H a_q = |g| e^(i phi),
    // a_q e^(-i phi) is rotated against a_p by the real Jacobi rotation
    // (c, s) of [[alpha, |g|], [|g|, beta]] (alpha, beta the squared
    // norms); the phase of a column does not change the singular values.
    // The method converges quadratically, a handful of sweeps in practice.
    double const eps = std::numeric_limits<double>::epsilon();
    constexpr int maxSweeps = 60;
    for (int sweep = 0; sweep < maxSweeps; ++sweep) {
        bool rotated = false;
        for (int p = 0; p + 1 < columns; ++p) {
            double* const pr = re.data() + index(0, p);
            double* const pi = im.data() + index(0, p);
            for (int q = p + 1; q < columns; ++q) {
                double* const qr = re.data() + index(0, q);
                double* const qi = im.data() + index(0, q);
                double alpha = 0.0;
                double beta = 0.0;
                double gRe = 0.0;
                double gIm = 0.0;
                for (int i = 0; i < m; ++i) {
                    alpha += pr[i] * pr[i] + pi[i] * pi[i];
                    beta += qr[i] * qr[i] + qi[i] * qi[i];
                    // conj(a_p) a_q.
                    gRe += pr[i] * qr[i] + pi[i] * qi[i];
                    gIm += pr[i] * qi[i] - pi[i] * qr[i];
                }
                double const g = std::hypot(gRe, gIm);
                if (g == 0.0 || g <= eps * std::sqrt(alpha) * std::sqrt(beta)) {
                    continue;
                }
                rotated = true;
                // e^(-i phi).
                double const phaseRe = gRe / g;
                double const phaseIm = -gIm / g;
                double const zeta = (beta - alpha) / (2.0 * g);
                double const t =
                    std::copysign(1.0, zeta) / (std::fabs(zeta) + std::hypot(1.0, zeta));
                double const c = 1.0 / std::sqrt(1.0 + t * t);
                double const sn = c * t;
                for (int i = 0; i < m; ++i) {
                    double const xr = pr[i];
                    double const xi = pi[i];
                    // y = a_q e^(-i phi).
                    double const yr = qr[i] * phaseRe - qi[i] * phaseIm;
                    double const yi = qr[i] * phaseIm + qi[i] * phaseRe;
                    pr[i] = c * xr - sn * yr;
                    pi[i] = c * xi - sn * yi;
                    qr[i] = sn * xr + c * yr;
                    qi[i] = sn * xi + c * yi;
                }
            }
        }
        if (!rotated) {
            break;
        }
    }
    std::vector<double> values(static_cast<std::size_t>(columns));
    for (int j = 0; j < columns; ++j) {
        double scale = 0.0;
        for (int i = 0; i < m; ++i) {
            scale = std::max({scale, std::fabs(re[index(i, j)]), std::fabs(im[index(i, j)])});
        }
        double sum = 0.0;
        if (scale > 0.0) {
            for (int i = 0; i < m; ++i) {
                double const a = re[index(i, j)] / scale;
                double const b = im[index(i, j)] / scale;
                sum += a * a + b * b;
            }
        }
        values[static_cast<std::size_t>(j)] = scale * std::sqrt(sum);
    }
    std::sort(values.begin(), values.end(), std::greater<>());
    return values;
}

namespace {

// The largest eigenvalue of the symmetric tridiagonal matrix (d, e) by
// bisection: the number of eigenvalues below x is the number of negative
// pivots of T - x I.
double largestTridiagonalEigenvalue(std::vector<double> const& d, std::vector<double> const& e)
{
    std::size_t const n = d.size();
    double low = HUGE_VAL;
    double high = -HUGE_VAL;
    for (std::size_t i = 0; i < n; ++i) {
        double const radius =
            (i > 0 ? std::fabs(e[i - 1]) : 0.0) + (i + 1 < n ? std::fabs(e[i]) : 0.0);
        low = std::min(low, d[i] - radius);
        high = std::max(high, d[i] + radius);
    }
    double const tiny = std::numeric_limits<double>::min();
    auto const below = [&](double const x) {
        std::size_t count = 0;
        double q = 1.0;
        for (std::size_t i = 0; i < n; ++i) {
            double const off = i > 0 ? e[i - 1] * e[i - 1] / q : 0.0;
            q = d[i] - x - off;
            if (std::fabs(q) < tiny) {
                q = -tiny;
            }
            count += q < 0.0 ? 1 : 0;
        }
        return count;
    };
    for (int iteration = 0; iteration < 200; ++iteration) {
        double const middle = 0.5 * (low + high);
        if (middle <= low || middle >= high) {
            break;
        }
        (below(middle) == n ? high : low) = middle;
    }
    return high;
}

}  // namespace

double largestSingularValue(Matrix<Complex<double>> const& M)
{
    std::size_t const rows = M.rowCount();
    std::size_t const m = M.columnCount();
    std::size_t const n = 2 * m;
    // G = M^H M, and its real symmetric form R, row-major n x n.
    std::vector<double> r(n * n, 0.0);
    for (std::size_t i = 0; i < m; ++i) {
        for (std::size_t j = i; j < m; ++j) {
            double re = 0.0;
            double im = 0.0;
            for (std::size_t k = 0; k < rows; ++k) {
                Complex<double> const a = M(static_cast<int>(k), static_cast<int>(i));
                Complex<double> const b = M(static_cast<int>(k), static_cast<int>(j));
                re += a.re * b.re + a.im * b.im;
                im += a.re * b.im - a.im * b.re;
            }
            for (auto const& [p, q, v] : {std::tuple{i, j, re}, std::tuple{i + m, j + m, re},
                                          std::tuple{i + m, j, im}, std::tuple{i, j + m, -im}}) {
                r[p * n + q] = v;
                r[q * n + p] = v;
            }
        }
    }
    // Householder tridiagonalisation: step k maps R(k+1 .., k) onto its
    // first entry and updates the trailing block by R - v w^T - w v^T.
    std::vector<double> v(n);
    std::vector<double> w(n);
    std::vector<double> e(n, 0.0);
    for (std::size_t k = 0; k + 2 < n; ++k) {
        double scale = 0.0;
        for (std::size_t i = k + 1; i < n; ++i) {
            scale = std::max(scale, std::fabs(r[i * n + k]));
        }
        if (scale == 0.0) {
            continue;
        }
        double norm2 = 0.0;
        for (std::size_t i = k + 1; i < n; ++i) {
            v[i] = r[i * n + k] / scale;
            norm2 += v[i] * v[i];
        }
        double const alpha = -std::copysign(std::sqrt(norm2), v[k + 1]);
        e[k] = alpha * scale;
        v[k + 1] -= alpha;
        double const vv = norm2 - 2.0 * alpha * (v[k + 1] + alpha) + alpha * alpha;
        if (!(vv > 0.0)) {
            continue;
        }
        double const tau = 2.0 / vv;
        double pv = 0.0;
        for (std::size_t i = k + 1; i < n; ++i) {
            double sum = 0.0;
            for (std::size_t j = k + 1; j < n; ++j) {
                sum += r[i * n + j] * v[j];
            }
            w[i] = tau * sum;
            pv += w[i] * v[i];
        }
        for (std::size_t i = k + 1; i < n; ++i) {
            w[i] -= 0.5 * tau * pv * v[i];
        }
        for (std::size_t i = k + 1; i < n; ++i) {
            for (std::size_t j = k + 1; j < n; ++j) {
                r[i * n + j] -= v[i] * w[j] + w[i] * v[j];
            }
        }
    }
    std::vector<double> d(n);
    for (std::size_t i = 0; i < n; ++i) {
        d[i] = r[i * n + i];
    }
    if (n >= 2) {
        e[n - 2] = r[(n - 1) * n + n - 2];
    }
    e.resize(n > 0 ? n - 1 : 0);
    return n == 0 ? 0.0 : std::sqrt(std::max(0.0, largestTridiagonalEigenvalue(d, e)));
}

std::optional<Matrix<Complex<double>>> complexInverse(Matrix<Complex<double>> const& V)
{
    int const n = static_cast<int>(V.rowCount());
    Matrix<double> real(2 * static_cast<unsigned>(n), 2 * static_cast<unsigned>(n));
    Matrix<double> rhs(2 * static_cast<unsigned>(n), static_cast<unsigned>(n));
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            Complex<double> const e = V(i, j);
            real(i, j) = e.re;
            real(i, j + n) = -e.im;
            real(i + n, j) = e.im;
            real(i + n, j + n) = e.re;
        }
        rhs(i, i) = 1.0;
    }
    LuDecomposition const lu(real);
    if (lu.singular()) {
        return std::nullopt;
    }
    Matrix<double> const X = lu.solve(rhs);
    Matrix<Complex<double>> inverse(static_cast<unsigned>(n), static_cast<unsigned>(n));
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            inverse(i, j) = Complex<double>(X(i, j), X(i + n, j));
        }
    }
    if (!allFinite(inverse)) {
        return std::nullopt;
    }
    return inverse;
}

namespace {

double squaredSum(double const* x, std::size_t const count, std::size_t const stride)
{
    double sum = 0.0;
    for (std::size_t k = 0; k < count; ++k) {
        sum += x[k * stride] * x[k * stride];
    }
    return sum;
}

}  // namespace

void balanceSystem(Matrix<double>& A, Matrix<double>& B, Matrix<double>& C)
{
    std::size_t const n = A.rowCount();
    std::size_t const m = B.columnCount();
    std::size_t const p = C.rowCount();
    double* const a = kernels::data(A);
    double* const b = kernels::data(B);
    double* const c = kernels::data(C);
    double const limit = std::ldexp(1.0, 500);
    bool changed = true;
    for (int sweep = 0; changed && sweep < 200; ++sweep) {
        changed = false;
        for (std::size_t i = 0; i < n; ++i) {
            double column = std::sqrt(squaredSum(a + i, n, n) + squaredSum(c + i, p, n));
            double row = std::sqrt(squaredSum(a + i * n, n, 1) + squaredSum(b + i * m, m, 1));
            if (column == 0.0 || row == 0.0) {
                continue;
            }
            double const before = column + row;
            double f = 1.0;
            while (column < 0.5 * row && f < limit) {
                f *= 2.0;
                column *= 2.0;
                row *= 0.5;
            }
            while (0.5 * column >= row && f > 1.0 / limit) {
                f *= 0.5;
                column *= 0.5;
                row *= 2.0;
            }
            if (column + row >= 0.95 * before) {
                continue;
            }
            changed = true;
            kernels::scale(1.0 / f, a + i * n, n);
            kernels::scale(1.0 / f, b + i * m, m);
            for (std::size_t k = 0; k < n; ++k) {
                a[k * n + i] *= f;
            }
            for (std::size_t k = 0; k < p; ++k) {
                c[k * n + i] *= f;
            }
        }
    }
}

}  // namespace lqr::analysis_detail

/*
 * Bounds the error of each computed pole by its own sensitivity, and turns these bounds into one
 * margin for a stability check. closedLoopTermSizes supplies the magnitudes S,
 * componentwisePoleAccuracy combines them with right and left eigenvectors, and marginOfEachPole
 * takes the smaller of that bound and the normwise one for each pole. An infinite accuracy means
 * no usable bound, and the normwise margin then takes over.
 */
#include "design/pole_accuracy.hpp"

#include <cmath>
#include <cstddef>
#include <limits>

#include "matrix/eigen_decomposition.hpp"

namespace lqr {

namespace {

using Vector = std::vector<Complex<double>>;

// The largest backward error of a computed pair for which its first-order bound is used.
double const firstOrderLimit = std::sqrt(std::numeric_limits<double>::epsilon());

// The index of the value nearest to z.
std::size_t nearest(std::vector<Complex<double>> const& values, Complex<double> const& z)
{
    // On a tie the first index stays, as the comparison is strict; index 0 is also the answer when
    // no distance is finite.
    std::size_t best = 0;
    double bestDistance = HUGE_VAL;
    for (std::size_t k = 0; k < values.size(); ++k) {
        double const d = std::hypot(values[k].re - z.re, values[k].im - z.im);
        if (d < bestDistance) {
            best = k;
            bestDistance = d;
        }
    }
    return best;
}

Vector column(Matrix<Complex<double>> const& V, std::size_t const j)
{
    Vector v(V.rowCount());
    for (std::size_t i = 0; i < v.size(); ++i) {
        v[i] = V(static_cast<int>(i), static_cast<int>(j));
    }
    return v;
}

// The componentwise backward error of the pair (lambda, x) of M against S.
double backwardError(Matrix<double> const& M, Matrix<double> const& S,
                     Complex<double> const& lambda, Vector const& x)
{
    int const n = static_cast<int>(x.size());
    double worst = 0.0;
    for (int i = 0; i < n; ++i) {
        Complex<double> r = x[static_cast<std::size_t>(i)] * lambda * -1.0;
        double scale = 0.0;
        for (int j = 0; j < n; ++j) {
            r += x[static_cast<std::size_t>(j)] * M(i, j);
            scale += S(i, j) * x[static_cast<std::size_t>(j)].magnitude();
        }
        double const size = r.magnitude();
        // A row with no residual adds no error, which also keeps 0 / 0 out. A residual against a
        // zero scale cannot be explained by any relative change of the entries, so it counts as
        // infinite.
        if (size > 0.0) {
            worst = std::fmax(worst, scale > 0.0 ? size / scale : HUGE_VAL);
        }
    }
    return worst;
}

}  // namespace

std::vector<double> componentwisePoleAccuracy(Matrix<double> const& M, Matrix<double> const& S,
                                              std::vector<Complex<double>> const& poles)
{
    // Every pole starts without a bound, so a failed eigenvector computation can return the list
    // as it stands.
    std::vector<double> accuracy(poles.size(), HUGE_VAL);
    int const n = static_cast<int>(M.rowCount());
    Eigensystem right{{}, Matrix<Complex<double>>(0, 0), {}};
    Eigensystem left{{}, Matrix<Complex<double>>(0, 0), {}};
    try {
        right = eigensystemOf(M);
        left = eigensystemOf(M.transpose());
    } catch (MatrixException const&) {
        return accuracy;
    }
    // For n = 4 this is 64 eps, about 1.4e-14.
    double const rounding = 16.0 * n * std::numeric_limits<double>::epsilon();
    for (std::size_t p = 0; p < poles.size(); ++p) {
        // The two eigensystems are computed separately and need not list their values in the order
        // of poles, so each vector is found by its eigenvalue.
        Vector const x = column(right.vectors, nearest(right.values, poles[p]));
        // The left eigenvector y of lambda is the conjugate of M^T's eigenvector v for
        // lambda: y^H x = v^T x, |y| = |v|.
        Vector const v = column(left.vectors, nearest(left.values, poles[p]));
        Complex<double> overlap(0.0, 0.0);
        double sensitivity = 0.0;
        for (int i = 0; i < n; ++i) {
            overlap += v[static_cast<std::size_t>(i)] * x[static_cast<std::size_t>(i)];
            double row = 0.0;
            for (int j = 0; j < n; ++j) {
                row += S(i, j) * x[static_cast<std::size_t>(j)].magnitude();
            }
            sensitivity += v[static_cast<std::size_t>(i)].magnitude() * row;
        }
        double const omega = backwardError(M, S, poles[p], x);
        // An overlap of zero makes this infinite or NaN; the isfinite test below turns down both
        // and the pole keeps its infinite accuracy.
        double const bound = (rounding + omega) * sensitivity / overlap.magnitude();
        // Beyond the square root of the rounding, the pair is no eigenpair to the first
        // order the bound rests on.
        if (omega <= firstOrderLimit && std::isfinite(bound)) {
            accuracy[p] = bound;
        }
    }
    return accuracy;
}

// With figures -5 and -0.001, normwise 0.01 and componentwise 0.5 and 1e-6, the sums are -4.99 and
// -0.000999. The margin is -0.000999 + 0.001 = 1e-6: the fast pole's wide bound does not burden
// the slow one.
double marginOfEachPole(std::vector<double> const& figures, double const normwise,
                        std::vector<double> const& componentwise)
{
    double largest = -HUGE_VAL;
    double worst = -HUGE_VAL;
    for (std::size_t i = 0; i < figures.size(); ++i) {
        largest = std::fmax(largest, figures[i]);
        worst = std::fmax(worst, figures[i] + std::fmin(normwise, componentwise[i]));
    }
    // Without poles both maxima are still minus infinity and their difference would be NaN.
    return figures.empty() ? normwise : worst - largest;
}

Matrix<double> closedLoopTermSizes(Matrix<double> const& A, Matrix<double> const& B,
                                   Matrix<double> const& F)
{
    int const n = static_cast<int>(A.rowCount());
    int const m = static_cast<int>(B.columnCount());
    Matrix<double> S(A.rowCount(), A.columnCount());
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            double size = std::fabs(A(i, j));
            for (int k = 0; k < m; ++k) {
                // Magnitudes are added so that cancellation stays visible: A = 1, B = 1 and F = 1
                // give a loop entry of 0 but a size of 2.
                size += std::fabs(B(i, k)) * std::fabs(F(k, j));
            }
            S(i, j) = size;
        }
    }
    return S;
}

}  // namespace lqr

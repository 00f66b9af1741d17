#include "design/riccati_problem.hpp"

#include <cmath>
#include <cstddef>
#include <limits>

#include "design/design_error.hpp"
#include "matrix/balance.hpp"
#include "matrix/dense_kernels.hpp"

namespace lqr {

namespace {

void requireShape(bool const fits)
{
    if (!fits) {
        throw MatrixException(message::operationVoid);
    }
}

}  // namespace

Matrix<double> productOf(Matrix<double> const& X, Matrix<double> const& Y)
{
    requireShape(X.columnCount() == Y.rowCount());
    int const rows = static_cast<int>(X.rowCount());
    int const inner = static_cast<int>(X.columnCount());
    int const columns = static_cast<int>(Y.columnCount());
    Matrix<double> Z(X.rowCount(), Y.columnCount());
    if (rows == 0 || columns == 0) {
        return Z;
    }
    for (int i = 0; i < rows; ++i) {
        double* const z = &Z(i, 0);
        for (int k = 0; k < inner; ++k) {
            double const x = X(i, k);
            if (x == 0.0) {
                continue;
            }
            kernels::axpy(x, &Y(k, 0), z, static_cast<std::size_t>(columns));
        }
    }
    return Z;
}

Matrix<double> transposedProductOf(Matrix<double> const& X, Matrix<double> const& Y)
{
    requireShape(X.rowCount() == Y.rowCount());
    int const rows = static_cast<int>(X.columnCount());
    int const inner = static_cast<int>(X.rowCount());
    int const columns = static_cast<int>(Y.columnCount());
    Matrix<double> Z(X.columnCount(), Y.columnCount());
    if (rows == 0 || columns == 0) {
        return Z;
    }
    for (int k = 0; k < inner; ++k) {
        double const* const y = &Y(k, 0);
        for (int i = 0; i < rows; ++i) {
            double const x = X(k, i);
            if (x == 0.0) {
                continue;
            }
            kernels::axpy(x, y, &Z(i, 0), static_cast<std::size_t>(columns));
        }
    }
    return Z;
}

Matrix<double> symmetricPart(Matrix<double> const& P)
{
    int const n = static_cast<int>(P.rowCount());
    Matrix<double> S(P.rowCount(), P.columnCount());
    for (int i = 0; i < n; ++i) {
        S(i, i) = P(i, i);
        for (int j = i + 1; j < n; ++j) {
            double const v = 0.5 * P(i, j) + 0.5 * P(j, i);
            S(i, j) = v;
            S(j, i) = v;
        }
    }
    return S;
}

RegulatorProblem prepareProblem(Matrix<double> const& A, Matrix<double> const& B,
                                Matrix<double> const& Q, Matrix<double> const& R,
                                Matrix<double> const& N)
{
    unsigned const n = A.rowCount();
    unsigned const m = B.columnCount();
    requireShape(A.columnCount() == n && B.rowCount() == n && Q.rowCount() == n &&
                 Q.columnCount() == n && R.rowCount() == m && R.columnCount() == m);
    bool const cross = N.rowCount() != 0 || N.columnCount() != 0;
    requireShape(!cross || (N.rowCount() == n && N.columnCount() == m));
    if (!allFinite(A) || !allFinite(B) || !allFinite(Q) || !allFinite(R) ||
        (cross && !allFinite(N))) {
        throw MatrixException(message::nonFiniteEntry);
    }

    Matrix<double> const Rs = symmetricPart(R);
    Cholesky factor = cholesky(Rs);
    if (!factor.positiveDefinite) {
        throw MatrixException(message::notPositiveDefinite);
    }
    Matrix<double> const W = choleskyLowerSolve(factor, B.transpose());  // L^-1 B^T, m x n
    Matrix<double> Ac = A.copy();
    Matrix<double> Qc = symmetricPart(Q);
    Matrix<double> const Qs = Qc.copy();
    if (cross) {
        Matrix<double> const V = choleskyLowerSolve(factor, N.transpose());  // L^-1 N^T
        Matrix<double> const BRN = transposedProductOf(W, V);                // B R^-1 N^T
        Matrix<double> const NRN = transposedProductOf(V, V);                // N R^-1 N^T
        for (unsigned i = 0; i < n; ++i) {
            for (unsigned j = 0; j < n; ++j) {
                int const r = static_cast<int>(i);
                int const c = static_cast<int>(j);
                Ac(r, c) -= BRN(r, c);
                Qc(r, c) -= 0.5 * NRN(r, c) + 0.5 * NRN(c, r);
            }
        }
    }
    Matrix<double> const G = symmetricPart(transposedProductOf(W, W));  // B R^-1 B^T

    Matrix<double> H(2 * n, 2 * n);
    int const h = static_cast<int>(n);
    for (int i = 0; i < h; ++i) {
        for (int j = 0; j < h; ++j) {
            H(i, j) = Ac(i, j);
            H(i, h + j) = -G(i, j);
            H(h + i, j) = -Qc(i, j);
            H(h + i, h + j) = -Ac(j, i);
        }
    }
    if (!allFinite(H)) {
        throw DesignError(
            "the problem could not be solved to the accuracy the data allow: its Hamiltonian "
            "overflows (B R^-1 B^T, N R^-1 N^T or their sums are beyond the range of double "
            "precision)");
    }
    return {A, B, Qs, Rs, cross ? N : Matrix<double>(n, m), cross, std::move(factor), std::move(H)};
}

std::vector<double> symplecticUnits(Matrix<double> const& H)
{
    int const h = static_cast<int>(H.rowCount() / 2);
    std::vector<double> t(static_cast<std::size_t>(h), 1.0);
    if (h > 0) {
        Matrix<double> Hb = H.copy();
        Balancing const b = balance(Hb);
        // Entries outside low .. high hold permutation indices, not scales.
        auto factor = [&b](int const j) {
            return j >= b.low && j <= b.high && b.low < b.high
                       ? b.scale[static_cast<std::size_t>(j)]
                       : 1.0;
        };
        for (int i = 0; i < h; ++i) {
            int exponent = 0;
            std::frexp(factor(i) / factor(h + i), &exponent);
            // sqrt of 2^(exponent - 1), to the nearest power of two below.
            t[static_cast<std::size_t>(i)] = std::ldexp(1.0, (exponent - 1) / 2);
        }
    }
    return t;
}

std::vector<double> solutionUnits(Matrix<double> const& P)
{
    unsigned const n = P.rowCount();
    std::vector<double> t(n, 1.0);
    for (unsigned i = 0; i < n; ++i) {
        double const p = P(static_cast<int>(i), static_cast<int>(i));
        if (p > 0.0 && std::isfinite(p)) {
            int exponent = 0;
            std::frexp(p, &exponent);
            t[i] = std::ldexp(1.0, -((exponent - 1) / 2));
        }
    }
    return t;
}

ScaledProblem scaledByStates(RegulatorProblem const& problem)
{
    return scaledBy(problem, symplecticUnits(problem.H));
}

ScaledProblem scaledBySolution(RegulatorProblem const& problem, Matrix<double> const& P)
{
    return scaledBy(problem, solutionUnits(P));
}

ScaledProblem scaledBy(RegulatorProblem const& problem, std::vector<double> t)
{
    unsigned const n = problem.states();
    int const h = static_cast<int>(n);
    Matrix<double> A(n, n), Q(n, n), B(n, problem.inputs()), N(n, problem.inputs());
    for (int i = 0; i < h; ++i) {
        double const ti = t[static_cast<std::size_t>(i)];
        for (int j = 0; j < h; ++j) {
            double const tj = t[static_cast<std::size_t>(j)];
            A(i, j) = problem.A(i, j) / ti * tj;
            Q(i, j) = problem.Q(i, j) * ti * tj;
        }
        for (int j = 0; j < static_cast<int>(problem.inputs()); ++j) {
            B(i, j) = problem.B(i, j) / ti;
            N(i, j) = problem.N(i, j) * ti;
        }
    }
    // The Hamiltonian of the scaled data is S^-1 H S with S = diag(T, T^-1),
    // entry by entry H(p, q) s_q / s_p: exact, as the factor of R is the
    // same; neither is formed again.
    Matrix<double> H(2 * n, 2 * n);
    auto s = [&t, h](int const p) {
        double const tp = t[static_cast<std::size_t>(p < h ? p : p - h)];
        return p < h ? tp : 1.0 / tp;
    };
    for (int p = 0; p < 2 * h; ++p) {
        for (int q = 0; q < 2 * h; ++q) {
            H(p, q) = problem.H(p, q) * s(q) / s(p);
        }
    }
    return {RegulatorProblem{A, B, Q, problem.R, N, problem.hasCrossWeight, problem.factor,
                             std::move(H)},
            std::move(t)};
}

Matrix<double> unscaledSolution(std::vector<double> const& t, Matrix<double> const& Ps)
{
    int const n = static_cast<int>(Ps.rowCount());
    Matrix<double> P(Ps.rowCount(), Ps.columnCount());
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            P(i, j) = Ps(i, j) / t[static_cast<std::size_t>(i)] / t[static_cast<std::size_t>(j)];
        }
    }
    return P;
}

Matrix<double> scaledSolution(std::vector<double> const& t, Matrix<double> const& P)
{
    int const n = static_cast<int>(P.rowCount());
    Matrix<double> Ps(P.rowCount(), P.columnCount());
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            Ps(i, j) = P(i, j) * t[static_cast<std::size_t>(i)] * t[static_cast<std::size_t>(j)];
        }
    }
    return Ps;
}

Matrix<double> unscaledSolution(ScaledProblem const& scaled, Matrix<double> const& Ps)
{
    return unscaledSolution(scaled.t, Ps);
}

Matrix<double> scaledSolution(ScaledProblem const& scaled, Matrix<double> const& P)
{
    return scaledSolution(scaled.t, P);
}

Matrix<double> gainOf(RegulatorProblem const& problem, Matrix<double> const& P)
{
    Matrix<double> S = transposedProductOf(problem.B, P);  // B^T P, m x n
    if (problem.hasCrossWeight) {
        S += problem.N.transpose();
    }
    return choleskySolve(problem.factor, S);
}

RiccatiResidual riccatiResidualOf(RegulatorProblem const& problem, Matrix<double> const& P,
                                  Matrix<double> const& F)
{
    Matrix<double> const& A = problem.A;
    int const n = static_cast<int>(problem.states());
    Matrix<double> St = transposedProductOf(problem.B, P);  // B^T P + N^T
    if (problem.hasCrossWeight) {
        St += problem.N.transpose();
    }
    Matrix<double> const W = choleskyLowerSolve(problem.factor, St);
    Matrix<double> const WtW = transposedProductOf(W, W);
    Matrix<double> const AtP = transposedProductOf(A, P);
    Matrix<double> const PA = productOf(P, A);
    Matrix<double> residual(problem.states(), problem.states());
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            residual(i, j) = (AtP(i, j) + PA(i, j)) - WtW(i, j) + problem.Q(i, j);
        }
    }
    double const normP = frobeniusNorm(P);
    double const normW = frobeniusNorm(W);
    double const terms = frobeniusNorm(problem.Q) + 2.0 * frobeniusNorm(A) * normP + normW * normW;
    // The rounding of P B + N, elementwise at most about eps (|P| |B| + |N|),
    // carried through the gain: || (|P| |B| + |N|) |F| ||.
    int const m = static_cast<int>(problem.inputs());
    Matrix<double> absPB(problem.states(), problem.inputs());
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k < n; ++k) {
            double const p = std::fabs(P(i, k));
            for (int j = 0; j < m; ++j) {
                absPB(i, j) += p * std::fabs(problem.B(k, j));
            }
        }
        for (int j = 0; j < m; ++j) {
            absPB(i, j) += std::fabs(problem.N(i, j));
        }
    }
    Matrix<double> absF(problem.inputs(), problem.states());
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < n; ++j) {
            absF(i, j) = std::fabs(F(i, j));
        }
    }
    double const cancelled = 2.0 * frobeniusNorm(productOf(absPB, absF));
    double const norm = frobeniusNorm(residual);
    return {std::move(residual), norm, terms, terms + cancelled};
}

double riccatiResidualLimit(unsigned const n)
{
    return 16.0 * static_cast<double>(n > 0 ? n : 1) * std::numeric_limits<double>::epsilon();
}

double residualLimitOf(RiccatiResidual const& residual, unsigned const n)
{
    double const base = riccatiResidualLimit(n);
    return residual.terms > 0.0 ? base * (residual.evaluationScale / residual.terms) : base;
}

}  // namespace lqr

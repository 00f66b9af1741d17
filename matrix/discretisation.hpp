// The sampled-data form of a continuous plant dx/dt = A x + B u whose input is held
// constant over each sample period T (zero-order hold), and of a continuous quadratic
// cost over that period:
//
//   ZeroOrderHold zoh = zeroOrderHold(A, B, T);
//       x[k+1] = Ad x[k] + Bd u[k],  Ad = e^(A T),  Bd = (integral_0^T e^(A t) dt) B
//   SampledCost cost = sampledCost(A, B, Q, R, N, T);
//       the integral over one period of x'Qx + u'Ru + 2x'Nu along that motion,
//       x[k]' Qd x[k] + u[k]' Rd u[k] + 2 x[k]' Nd u[k]
//
// Both come from the block matrix M = [A B; 0 0] T, whose exponential is
//
//   exp(M) = [Ad Bd; 0 I],
//
// and, with W = [Q N; N' R] T, from the integral over the period in the time t / T,
//
//   [Qd Nd; Nd' Rd] = integral_0^1 exp(M' t) W exp(M t) dt
//
// (C. F. Van Loan, "Computing integrals involving the matrix exponential", IEEE Trans.
// Autom. Control 23, 1978, for the block form that the lqrd function of control toolboxes
// exponentiates). Neither is exponentiated in one piece: both are summed as Taylor series
// on a short interval h = 2^-s with ||M h||_1 <= 1/2 and carried to the whole period by
// doubling, Psi(2h) = 2 Psi(h) + Psi(h)^2 for Psi = e^(M h) - I and
// S(2h) = S(h) + e^(M h)' S(h) e^(M h) for the integral, every term formed from Psi
// (doubledOverThePeriod). Each doubling adds terms of the size of the result: nothing
// cancels however stiff the plant (Van Loan's block holds e^(-M' T), which for a fast
// stable mode, |lambda| T of 30 and more, is far larger than the integral it yields), and
// a slow mode keeps its digits beside a fast one that needs many doublings (which the
// squaring of e^(M h) itself would lose). The relative error is a few units of rounding
// per doubling; s is about log2 of ||A T||_1, 11 doublings for |lambda| T = 10^3. The
// columns of B (and the weights, on which the integral depends linearly) are scaled by
// powers of two to the size of A first and the blocks scaled back (exact operations), so
// that a large B does not raise the number of doublings. Cost: about 2 s + 18 products of
// order n + m, twice that with the cost.
//
// Throws MatrixException "Operatiorn void!!" when the shapes do not fit (A n x n, B n x m,
// Q n x n, R m x m, N n x m or 0 x 0 for none), message::sampleTimeInvalid unless T is
// positive and finite, and what matrixExponential throws.
#pragma once

#include <cmath>
#include <cstdint>

#include "matrix/arithmetic.hpp"
#include "matrix/construction.hpp"
#include "matrix/matrix_core.hpp"
#include "matrix/matrix_exponential.hpp"
#include "matrix/norms.hpp"

namespace lqr {

namespace message {
// A sample time that is not a positive finite number (zeroOrderHold, sampledCost).
inline constexpr char const* sampleTimeInvalid =
    "Discretisation: the sample time must be positive and finite";
}  // namespace message

struct ZeroOrderHold {
    Matrix<double> Ad;
    Matrix<double> Bd;
};

struct SampledCost {
    Matrix<double> Ad;
    Matrix<double> Bd;
    Matrix<double> Q;
    Matrix<double> R;
    Matrix<double> N;
};

namespace discretisation_detail {

inline void checkShapes(Matrix<double> const& A, Matrix<double> const& B, double const T)
{
    if (A.rowCount() != A.columnCount() || B.rowCount() != A.rowCount()) {
        throw MatrixException(message::operationVoid);
    }
    if (!(T > 0.0) || !std::isfinite(T)) {
        throw MatrixException(message::sampleTimeInvalid);
    }
}

// The exponent e <= 0 of the power of two that brings a block of 1-norm `size` down to
// about `target` (to 1 when target is zero); 0 when it is not larger. Only an exact
// factor is used: 2^e X and 2^-e (2^e X) are X's own bits.
inline int scaleExponent(double const size, double const target)
{
    double const goal = target > 0.0 ? target : 1.0;
    if (!(size > goal) || !std::isfinite(size)) {
        return 0;
    }
    int exponent = 0;
    std::frexp(goal / size, &exponent);
    return exponent;
}

// The exponent of the scaling of B's columns, so that the block [A cB; 0 0] has the norm
// of A.
inline int inputScaleExponent(Matrix<double> const& A, Matrix<double> const& B)
{
    return scaleExponent(expm_detail::oneNorm(B), expm_detail::oneNorm(A));
}

// The block matrix [A T, c B T; 0, 0], c = 2^e.
inline Matrix<double> holdBlock(Matrix<double> const& A, Matrix<double> const& B, double const T,
                                int const e)
{
    int const n = static_cast<int>(A.rowCount());
    int const m = static_cast<int>(B.columnCount());
    Matrix<double> M(static_cast<unsigned>(n + m), static_cast<unsigned>(n + m));
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            M(i, j) = A(i, j) * T;
        }
        for (int j = 0; j < m; ++j) {
            M(i, n + j) = std::ldexp(B(i, j), e) * T;
        }
    }
    return M;
}

// Rows r0 .. r0 + rows - 1 and columns c0 .. c0 + cols - 1 of M.
inline Matrix<double> block(Matrix<double> const& M, int const r0, int const c0, int const rows,
                            int const cols)
{
    Matrix<double> result(static_cast<unsigned>(rows), static_cast<unsigned>(cols));
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < cols; ++j) {
            result(i, j) = M(r0 + i, c0 + j);
        }
    }
    return result;
}

// Columns c0 .. c0 + cols - 1 of M multiplied by 2^e.
inline void scaleColumns(Matrix<double>& M, int const c0, int const cols, int const e)
{
    for (int i = 0; i < static_cast<int>(M.rowCount()); ++i) {
        for (int j = c0; j < c0 + cols; ++j) {
            M(i, j) = std::ldexp(M(i, j), e);
        }
    }
}

// The 1-norm of M 2^-s up to which the short interval's series are summed: there the terms
// of e^(X) - I fall at least by half from one to the next.
inline constexpr double shortIntervalNorm = 0.5;

// The number s >= 0 of doublings from the interval 2^-s, the smallest with
// size 2^-s <= shortIntervalNorm.
inline int doublingCount(double const size)
{
    if (!(size > shortIntervalNorm) || !std::isfinite(size)) {
        return 0;
    }
    int exponent = 0;
    double const fraction = std::frexp(size / shortIntervalNorm, &exponent);
    return fraction == 0.5 ? exponent - 1 : exponent;
}

// The most terms of a series; far more than ||X||_1 <= 1/2 needs (about 18).
inline constexpr int maxSeriesTerms = 40;

// Whether a term is below the rounding of the sum it is added to.
inline bool negligible(Matrix<double> const& term, Matrix<double> const& total)
{
    return expm_detail::oneNorm(term) <= std::ldexp(expm_detail::oneNorm(total), -54);
}

// e^X - I = X + X^2 / 2! + ..., for ||X||_1 <= shortIntervalNorm.
inline Matrix<double> exponentialMinusIdentity(Matrix<double> const& X)
{
    Matrix<double> total = X.copy();
    Matrix<double> term = X.copy();
    for (int j = 2; j <= maxSeriesTerms && !negligible(term, total); ++j) {
        term = scaled(term * X, 1.0 / j);
        total = sum(total, term);
    }
    return total;
}

// The integral over [0, 1] of e^(X' t) W e^(X t): the sum of L_j / (j + 1)! with L_0 = W,
// L_(j+1) = X' L_j + L_j X (the j-th derivative of the integrand at t = 0).
inline Matrix<double> weightIntegral(Matrix<double> const& X, Matrix<double> const& W)
{
    Matrix<double> total = W.copy();
    Matrix<double> term = W.copy();  // L_j / (j + 1)!
    for (int j = 1; j <= maxSeriesTerms && !negligible(term, total); ++j) {
        Matrix<double> const product = term * X;
        term = scaled(sum(product.transpose(), product), 1.0 / (j + 1));
        total = sum(total, term);
    }
    return total;
}

// The motion and the cost over the interval [0, 1] of the block M (time already scaled by
// T): Psi = e^M - I and S, the integral of e^(M' t) W e^(M t) (left empty without W). Both
// are summed as series on the short interval h = 2^-s, then doubled s times,
//   Psi(2h) = 2 Psi(h) + Psi(h)^2,  S(2h) = S(h) + (I + Psi(h))' S(h) (I + Psi(h)),
// in which every term is formed from Psi = e^(M h) - I rather than from e^(M h): the
// increments of slow modes keep their digits however many doublings a fast mode needs
// (squaring e^(M h) itself would lose a digit every three or four), and no factor
// e^(-M' T) of Van Loan's block exponential grows with the stiffness to cancel later.
// The exponential itself is squared beside Psi, Phi(2h) = Phi(h)^2, and taken entry by entry
// where it has decayed below 2^-s: a fast stable mode's e^(lambda T) of 10^-20 is a
// difference 1 - 1 in I + Psi, but keeps its digits in Phi, whose relative error grows
// only by a factor of two a doubling.
struct Doubled {
    Matrix<double> exponential;
    Matrix<double> Psi;
    Matrix<double> S;
};

inline Doubled doubledOverThePeriod(Matrix<double> const& M, Matrix<double> const* W)
{
    int const k = static_cast<int>(M.rowCount());
    int const s = doublingCount(expm_detail::oneNorm(M));
    Matrix<double> X(M.rowCount(), M.columnCount());
    for (int i = 0; i < k; ++i) {
        for (int j = 0; j < k; ++j) {
            X(i, j) = std::ldexp(M(i, j), -s);
        }
    }
    Doubled d{Matrix<double>(0, 0), exponentialMinusIdentity(X), Matrix<double>(0, 0)};
    Matrix<double> Phi = d.Psi.copy();
    for (int i = 0; i < k; ++i) {
        Phi(i, i) += 1.0;
    }
    Matrix<double> halfPeriod = Phi;  // Phi before the last doubling
    if (W != nullptr) {
        d.S = weightIntegral(X, *W);
        for (int i = 0; i < k; ++i) {
            for (int j = 0; j < k; ++j) {
                d.S(i, j) = std::ldexp(d.S(i, j), -s);  // the interval's length h
            }
        }
    }
    for (int step = 0; step < s; ++step) {
        if (W != nullptr) {
            // S + (I + Psi)' S (I + Psi) = 2 S + (Y + Y') + Psi' Y, Y = S Psi.
            Matrix<double> const Y = d.S * d.Psi;
            Matrix<double> next = sum(sum(d.S, d.S), sum(Y, Y.transpose()));
            next = sum(next, d.Psi.transpose() * Y);
            for (int i = 0; i < k; ++i) {
                for (int j = i + 1; j < k; ++j) {
                    double const mean = 0.5 * (next(i, j) + next(j, i));
                    next(i, j) = mean;
                    next(j, i) = mean;
                }
            }
            d.S = std::move(next);
        }
        d.Psi = sum(sum(d.Psi, d.Psi), d.Psi * d.Psi);
        halfPeriod = Phi;
        Phi = Phi * Phi;
    }
    // e^M entry by entry: Phi where it has decayed below 2^-s and still fell in the last
    // doubling (there I + Psi is a difference of terms of one, or of entries of Psi that
    // cancel as the decay goes on, where Phi's relative error only doubles a step), I + Psi
    // elsewhere (an entry small by a weak coupling grows with the period and is Psi's
    // own, without the rounding of the ones that Phi's products carry).
    d.exponential = d.Psi.copy();
    for (int i = 0; i < k; ++i) {
        d.exponential(i, i) += 1.0;
        for (int j = 0; j < k; ++j) {
            double const size = std::fabs(Phi(i, j));
            if (std::ldexp(size, s) < 1.0 && size < std::fabs(halfPeriod(i, j))) {
                d.exponential(i, j) = Phi(i, j);
            }
        }
    }
    return d;
}

// Bd: the block of e^M beside Ad, its columns scaled back by 2^-e.
inline Matrix<double> bd(Matrix<double> const& E, int const n, int const m, int const e)
{
    Matrix<double> Bd = block(E, 0, n, n, m);
    scaleColumns(Bd, 0, m, -e);
    return Bd;
}

}  // namespace discretisation_detail

inline ZeroOrderHold zeroOrderHold(Matrix<double> const& A, Matrix<double> const& B, double const T)
{
    using namespace discretisation_detail;
    checkShapes(A, B, T);
    int const n = static_cast<int>(A.rowCount());
    int const m = static_cast<int>(B.columnCount());
    int const e = inputScaleExponent(A, B);
    Matrix<double> const E = doubledOverThePeriod(holdBlock(A, B, T, e), nullptr).exponential;
    return {block(E, 0, 0, n, n), bd(E, n, m, e)};
}

inline SampledCost sampledCost(Matrix<double> const& A, Matrix<double> const& B,
                               Matrix<double> const& Q, Matrix<double> const& R,
                               Matrix<double> const& N, double const T)
{
    using namespace discretisation_detail;
    checkShapes(A, B, T);
    int const n = static_cast<int>(A.rowCount());
    int const m = static_cast<int>(B.columnCount());
    bool const hasN = N.rowCount() != 0 || N.columnCount() != 0;
    if (Q.rowCount() != A.rowCount() || Q.columnCount() != A.rowCount() ||
        R.rowCount() != B.columnCount() || R.columnCount() != B.columnCount() ||
        (hasN && (N.rowCount() != A.rowCount() || N.columnCount() != B.columnCount()))) {
        throw MatrixException(message::operationVoid);
    }
    // With u = c v (c = 2^e), the weights on v are R c^2 and N c; in the time tau = t / T
    // the integral is that of the block M = [A c B; 0 0] T over [0, 1] with the weights
    // times T.
    int const e = inputScaleExponent(A, B);
    int const k = n + m;
    Matrix<double> const M = holdBlock(A, B, T, e);
    Matrix<double> W(static_cast<unsigned>(k), static_cast<unsigned>(k));
    // The form x'Qx + u'Ru + 2x'Nu depends on the symmetric parts of Q and R alone.
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            W(i, j) = (0.5 * Q(i, j) + 0.5 * Q(j, i)) * T;
        }
        for (int j = 0; j < m; ++j) {
            double const nij = hasN ? std::ldexp(N(i, j), e) * T : 0.0;
            W(i, n + j) = nij;
            W(n + j, i) = nij;
        }
    }
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < m; ++j) {
            W(n + i, n + j) = std::ldexp(0.5 * R(i, j) + 0.5 * R(j, i), 2 * e) * T;
        }
    }
    Doubled const d = doubledOverThePeriod(M, &W);
    Matrix<double> const& Wd = d.S;
    // The scalings are undone: Nd's columns by 2^-e, Rd by 2^-2e.
    Matrix<double> Nd = block(Wd, 0, n, n, m);
    scaleColumns(Nd, 0, m, -e);
    Matrix<double> Rd = block(Wd, n, n, m, m);
    scaleColumns(Rd, 0, m, -2 * e);
    return {block(d.exponential, 0, 0, n, n), bd(d.exponential, n, m, e), block(Wd, 0, 0, n, n), Rd,
            Nd};
}

}  // namespace lqr

// The real Schur form of an upper Hessenberg matrix, by the Francis
// double-shift QR iteration with deflation at negligible subdiagonal entries
// and exceptional shifts:
//
//   realSchur(T, Z)   T <- Z1^T T Z1 quasi upper triangular, Z <- Z Z1
//
// On return T is block upper triangular with 1 x 1 blocks (real eigenvalues)
// and 2 x 2 blocks (complex pairs), every entry below a block exactly zero,
// and Z has been multiplied on the right by the orthogonal transformation.
// Passing the Hessenberg transform Q as Z gives A = Z T Z^T.
//
// This is the robust companion of the eigen solver's own iteration
// (matrix/eigen.hpp), which deflates only at the bottom of its active block
// against the caller's tolerance and has no exceptional shifts: the eigen
// solver turns to this one where that iteration stalls. The method is
// EISPACK's hqr2 (Wilkinson and Reinsch, Handbook for Automatic Computation,
// vol. II, 1971) in the form of Eigen's RealSchur: the active window
// il .. iu is bounded by the nearest negligible subdiagonal entry,
//   |T(k, k-1)| <= eps (|T(k-1, k-1)| + |T(k, k)|),
// a window of one or two rows splits off, and a larger one takes a Francis
// step, started lower where two consecutive subdiagonal entries are small.
// Shifts are the trailing 2 x 2 block's eigenvalues, exceptional ones after
// 10 and 30 iterations without deflation. Costs about 10 n^3 operations for
// T and 10 n^3 more for Z: each step touches only the rows and columns its
// reflection changes (the rows of T from the step's column on, the columns of
// T down to the step's last row, all of Z). The loops reach the elements
// directly, run the three-row updates two columns at a time in vector lanes
// and work on Z's transpose, whose column operations are then row
// operations on contiguous storage; none of that changes the arithmetic of
// an entry, so the results are the bits of the plain loops.
//
// Returns false when maxIterationsPerRow n iterations did not suffice (T and
// Z then hold the state reached); the entries must be finite.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "matrix/dense_kernels.hpp"
#include "matrix/matrix_core.hpp"
#include "matrix/real_schur_reflections.hpp"

namespace lqr {

namespace real_schur_detail {

// Iterations per row of T before realSchur gives up: Eigen's and LAPACK's
// codes allow 40 and 30; convergence takes two to four in practice.
inline constexpr int maxIterationsPerRow = 40;

// The iteration works on the transpose of the transformation, whose column
// operations thereby become row operations on contiguous storage; each
// entry goes through the same arithmetic either way.
class Iteration {
public:
    // padded: the iteration works on a copy of T whose rows lie an odd
    // number of cache lines apart (paddedCopy), copied back at the end.
    Iteration(Matrix<double>& T, Matrix<double>& Z, bool const wantT = true,
              bool const padded = false)
        : result_(T),
          padded_(padded ? paddedCopy(T) : Matrix<double>(0, 0)),
          T_(padded ? padded_ : T),
          Z_(Z),
          Zt_(Z.columnCount(), Z.rowCount()),
          n_(static_cast<int>(T.rowCount())),
          wantT_(wantT)
    {
        for (int i = 0; i < n_; ++i) {
            for (int j = std::max(0, i - 1); j < n_; ++j) {
                norm_ += std::fabs(at(T_, i, j));
            }
        }
        kernels::transposeInto(Z_, Zt_);
    }

    // Runs the iteration and hands the transformation back to Z.
    bool run()
    {
        bool const converged = iterate();
        kernels::transposeInto(Zt_, Z_);
        if (&T_ != &result_) {
            copyLeadingColumns(T_, result_);
        }
        return converged;
    }

private:
    bool iterate()
    {
        if (n_ == 0 || norm_ == 0.0) {
            return true;
        }
        int iu = n_ - 1;
        int iter = 0;
        int totalIter = 0;
        int const maxIter = maxIterationsPerRow * n_;
        while (iu >= 0) {
            int const il = findSmallSubdiagonalEntry(iu);
            if (il > 0) {
                at(T_, il, il - 1) = 0.0;
            }
            if (il == iu) {
                // One real eigenvalue.
                at(T_, iu, iu) += exshift_;
                iu -= 1;
                iter = 0;
            } else if (il == iu - 1) {
                splitOffTwoRows(iu);
                iu -= 2;
                iter = 0;
            } else {
                double shift[3];
                computeShift(iu, iter, shift);
                ++iter;
                ++totalIter;
                if (totalIter > maxIter) {
                    return false;
                }
                double first[3];
                int const im = initFrancisStep(il, iu, shift, first);
                performFrancisStep(il, im, iu, first);
            }
        }
        return true;
    }

    // The largest k <= iu whose subdiagonal entry T(k, k-1) is negligible, or
    // 0: the top of the active window.
    int findSmallSubdiagonalEntry(int const iu) const
    {
        double const eps = std::numeric_limits<double>::epsilon();
        double const considerAsZero =
            std::max(norm_ * eps * eps, std::numeric_limits<double>::min());
        int k = iu;
        while (k > 0) {
            double const s = std::fabs(at(T_, k - 1, k - 1)) + std::fabs(at(T_, k, k));
            if (std::fabs(at(T_, k, k - 1)) <= std::max(s * eps, considerAsZero)) {
                break;
            }
            --k;
        }
        return k;
    }

    // The 2 x 2 block at rows iu-1, iu splits off: a real pair is brought to
    // upper triangular form by a rotation, a complex pair stays as it is.
    void splitOffTwoRows(int const iu)
    {
        double const p = 0.5 * (at(T_, iu - 1, iu - 1) - at(T_, iu, iu));
        double const q = p * p + at(T_, iu, iu - 1) * at(T_, iu - 1, iu);
        at(T_, iu, iu) += exshift_;
        at(T_, iu - 1, iu - 1) += exshift_;
        if (q >= 0.0) {
            double const z = std::sqrt(std::fabs(q));
            double const x = p >= 0.0 ? p + z : p - z;
            double const y = at(T_, iu, iu - 1);
            double const r = std::hypot(x, y);
            if (r != 0.0) {
                double const c = x / r;
                double const s = y / r;
                // Rows iu-1, iu from column iu-1 on, then columns iu-1, iu of
                // rows 0 .. iu, then the same columns of Z: G^T T G with
                // G = [[c, -s], [s, c]].
                for (int j = iu - 1; j <= lastColumn(iu); ++j) {
                    double const a = at(T_, iu - 1, j);
                    double const b = at(T_, iu, j);
                    at(T_, iu - 1, j) = c * a + s * b;
                    at(T_, iu, j) = -s * a + c * b;
                }
                rotateColumns(T_, iu, c, s, firstRow(iu - 1), iu);
                // Columns iu-1, iu of Z are rows iu-1, iu of its transpose.
                double* const z0 = &at(Zt_, iu - 1, 0);
                double* const z1 = &at(Zt_, iu, 0);
                for (std::size_t j = 0; j < Zt_.columnCount(); ++j) {
                    double const a = z0[j];
                    double const b = z1[j];
                    z0[j] = c * a + s * b;
                    z1[j] = -s * a + c * b;
                }
            }
            at(T_, iu, iu - 1) = 0.0;
        }
        if (iu > 1) {
            at(T_, iu - 1, iu - 2) = 0.0;
        }
    }

    static void rotateColumns(Matrix<double> const& M, int const iu, double const c, double const s,
                              int const r0, int const r1)
    {
        for (int i = r0; i <= r1; ++i) {
            double const a = at(M, i, iu - 1);
            double const b = at(M, i, iu);
            at(M, i, iu - 1) = c * a + s * b;
            at(M, i, iu) = -s * a + c * b;
        }
    }

    // The shift of the next step as (x, y, w): the trailing 2 x 2 block's
    // diagonal and the product of its off-diagonal entries; after 10 and 30
    // iterations without deflation an exceptional shift instead, which
    // breaks the cycles that the standard shift can fall into, and from 40
    // on every ten iterations the two in turn, as LAPACK's dlahqr keeps
    // making them (one pair of ad hoc shifts can land in another cycle).
    void computeShift(int const iu, int const iter, double* shift)
    {
        shift[0] = at(T_, iu, iu);
        shift[1] = at(T_, iu - 1, iu - 1);
        shift[2] = at(T_, iu, iu - 1) * at(T_, iu - 1, iu);
        bool const later = iter >= 40 && iter % 10 == 0;
        if (iter == 10 || (later && iter % 20 == 0)) {
            exshift_ += shift[0];
            for (int i = 0; i <= iu; ++i) {
                at(T_, i, i) -= shift[0];
            }
            double const s = std::fabs(at(T_, iu, iu - 1)) + std::fabs(at(T_, iu - 1, iu - 2));
            shift[0] = 0.75 * s;
            shift[1] = 0.75 * s;
            shift[2] = -0.4375 * s * s;
        }
        if (iter == 30 || (later && iter % 20 == 10)) {
            double s = (shift[1] - shift[0]) / 2.0;
            s = s * s + shift[2];
            if (s > 0.0) {
                s = std::sqrt(s);
                if (shift[1] < shift[0]) {
                    s = -s;
                }
                s = s + (shift[1] - shift[0]) / 2.0;
                s = shift[0] - shift[2] / s;
                exshift_ += s;
                for (int i = 0; i <= iu; ++i) {
                    at(T_, i, i) -= s;
                }
                shift[0] = shift[1] = shift[2] = 0.964;
            }
        }
    }

    // The first column of the double-shift polynomial, at the row im at
    // which the step starts: the lowest row above which two consecutive
    // subdiagonal entries are small enough to be left alone.
    int initFrancisStep(int const il, int const iu, double const* shift, double* v) const
    {
        double const eps = std::numeric_limits<double>::epsilon();
        int im = iu - 2;
        for (; im >= il; --im) {
            double const tmm = at(T_, im, im);
            double const r = shift[0] - tmm;
            double const s = shift[1] - tmm;
            v[0] = (r * s - shift[2]) / at(T_, im + 1, im) + at(T_, im, im + 1);
            v[1] = at(T_, im + 1, im + 1) - tmm - r - s;
            v[2] = at(T_, im + 2, im + 1);
            if (im == il) {
                break;
            }
            double const lhs = std::fabs(at(T_, im, im - 1)) * (std::fabs(v[1]) + std::fabs(v[2]));
            double const rhs =
                std::fabs(v[0]) * (std::fabs(at(T_, im - 1, im - 1)) + std::fabs(tmm) +
                                   std::fabs(at(T_, im + 1, im + 1)));
            if (lhs < eps * rhs) {
                break;
            }
        }
        return im;
    }

    // The Francis double-shift step on rows and columns il .. iu, started at
    // row im: the bulge brought in by the first reflection is chased down
    // to the bottom of the window.
    void performFrancisStep(int const il, int const im, int const iu, double const* first)
    {
        int const zRows = static_cast<int>(Zt_.columnCount());
        for (int k = im; k <= iu - 2; ++k) {
            bool const firstIteration = k == im;
            double v[3];
            if (firstIteration) {
                v[0] = first[0];
                v[1] = first[1];
                v[2] = first[2];
            } else {
                v[0] = at(T_, k, k - 1);
                v[1] = at(T_, k + 1, k - 1);
                v[2] = at(T_, k + 2, k - 1);
            }
            Householder const h = makeHouseholder(v, 3);
            if (h.beta != 0.0) {
                if (firstIteration && k > il) {
                    at(T_, k, k - 1) = -at(T_, k, k - 1);
                } else if (!firstIteration) {
                    at(T_, k, k - 1) = h.beta;
                }
                reflectRows(T_, h, 3, k, k, lastColumn(iu));
                reflectColumns(T_, h, 3, k, firstRow(il), std::min(iu, k + 3));
                reflectRows(Zt_, h, 3, k, 0, zRows - 1);
            }
        }
        double v[2] = {at(T_, iu - 1, iu - 2), at(T_, iu, iu - 2)};
        Householder const h = makeHouseholder(v, 2);
        if (h.beta != 0.0) {
            at(T_, iu - 1, iu - 2) = h.beta;
            reflectRows(T_, h, 2, iu - 1, iu - 1, lastColumn(iu));
            reflectColumns(T_, h, 2, iu - 1, firstRow(il), iu);
            reflectRows(Zt_, h, 2, iu - 1, 0, zRows - 1);
        }
        // The reflections leave rounding residue where the form has zeros.
        for (int i = im + 2; i <= iu; ++i) {
            at(T_, i, i - 2) = 0.0;
            if (i > im + 2) {
                at(T_, i, i - 3) = 0.0;
            }
        }
    }

    // The columns of T right of the window and the rows above it are
    // transformed only for the Schur form; the eigenvalues need the window
    // alone, whose entries are the same either way.
    int lastColumn(int const iu) const { return wantT_ ? n_ - 1 : iu; }
    int firstRow(int const il) const { return wantT_ ? 0 : il; }

    Matrix<double>& result_;
    Matrix<double> padded_;
    Matrix<double>& T_;
    Matrix<double>& Z_;
    Matrix<double> Zt_;
    int n_;
    bool wantT_;
    double norm_ = 0.0;
    double exshift_ = 0.0;
};

}  // namespace real_schur_detail

// T: an upper Hessenberg matrix with finite entries, changed in place into
// its real Schur form; Z: multiplied on the right by the transformation (its
// column count must be T's order).
inline bool realSchur(Matrix<double>& T, Matrix<double>& Z)
{
    return real_schur_detail::Iteration(T, Z).run();
}

// realSchur on a copy of T whose rows lie an odd number of cache lines apart
// (real_schur_detail::paddedCopy), from order paddedSchurOrder on: the same
// operations on the same values, so T and Z come out with realSchur's bits,
// but the column operations no longer miss the caches at every row where
// T's rows lie a power of two bytes apart (orders 256 and 512: about 1.6
// and 3.3 times faster there, unchanged elsewhere).
inline constexpr std::size_t paddedSchurOrder = 128;

inline bool realSchurPadded(Matrix<double>& T, Matrix<double>& Z)
{
    return real_schur_detail::Iteration(T, Z, true, T.rowCount() >= paddedSchurOrder).run();
}

// The same iteration for the eigenvalues only (LAPACK's dhseqr with job
// 'E'): each step transforms the active window alone, so that T's diagonal
// blocks come out as realSchur gives them, bit for bit, and the entries
// outside them are left partly transformed. About a third of realSchur's
// work on T, none on a transformation; padded as realSchurPadded is.
inline bool realSchurDiagonal(Matrix<double>& T)
{
    Matrix<double> none(0, T.rowCount());
    return real_schur_detail::Iteration(T, none, false, T.rowCount() >= paddedSchurOrder).run();
}

}  // namespace lqr

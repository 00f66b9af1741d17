// Eigenvalues and unit eigenvectors of a real square matrix A.
//
//   E = A.eigen(tolerance)   an n x (n + 1) complex matrix:
//     E(i, j), j < n   component i of the eigenvector of eigenvalue j
//     E(j, n)          eigenvalue j
//
// Four stages:
//  1. A = Q H0 Q^T, the Hessenberg reduction with its transform Q.
//  2. The Francis double-shift QR iteration on H, built from explicit 3 x 3
//     Householder reflectors embedded in n x n matrices (matrix/householder.hpp).
//     Each sweep runs over the whole active block, rows and columns 0 .. m-1;
//     only the bottom of that block is tested for deflation, one real
//     eigenvalue or a 2 x 2 block at a time. An eigenvalue is stored at the
//     diagonal position at which it was found; the values are not sorted.
//  3. Closed-form roots of 2 x 2 blocks (eigen22).
//  4. Eigenvectors of H0 by a bottom-up recursion, carried back with Q and
//     scaled to unit length.
//
// Every formula is evaluated in the association written here: results are
// reproducible bit for bit. The reflectors are defined as explicit matrices
// and applied by touching only the rows and columns they change
// (matrix/householder.hpp), so one sweep costs on the order of m n
// operations, the eigenvectors and their back transformation n^3.
//
// The iteration is Francis's implicit double-shift QR step (J. G. F. Francis,
// "The QR transformation", The Computer Journal 4, 1961-62; Golub and Van
// Loan, Matrix Computations, 4th ed., Algorithm 7.5.1), with shifts chosen
// from the trailing 2 x 2 block's roots as described at chooseShifts. The
// eigenvectors solve (H0 - lambda I) y = 0 row by row from the bottom, as in
// Wilkinson, The Algebraic Eigenvalue Problem (1965), chapter 7.
//
// Where that path cannot finish, a robust path gives the whole result
// instead (see solve): the iteration stalls (eigenStallSweeps sweeps in a row
// without a deflation) or breaks down on a non-finite value, or H0 has an
// exactly zero subdiagonal entry that the recursion cannot cross (any
// diagonal or triangular matrix). The robust path is the standard one of
// production codes: the real Schur form by the Francis iteration with
// deflation anywhere in the active block and exceptional shifts
// (matrix/real_schur.hpp), then back substitution (matrix/schur_eigenvectors.hpp).
// Every result of the iteration's own path is unchanged by it, bit for bit.
// Where that Schur iteration cannot finish either (on a matrix graded over
// hundreds of orders of magnitude the reduction of the unbalanced matrix
// underflows into NaN), the balanced Schur form of LAPACK's dgeev gives the
// result (matrix/balanced_schur.hpp); every result of the robust path is
// unchanged by that, bit for bit.
//
// Defective eigenvalues: on the iteration's path an eigenvalue that repeats
// an earlier one exactly gets the earlier one's eigenvector (see
// hessenbergEigenvectors); the robust path gives nearly parallel vectors for
// a defective eigenvalue, each with ||A v - lambda v|| <= c ||A|| eps, c about
// n (the tests hold it to 100 n, Frobenius norm). The matrix of eigenvectors
// is then singular, but no column is a vector that is not an eigenvector.
//
// eigen throws MatrixException: "Operatiorn void!!" for a non-square A,
// "Index incorrect" for a 0 x 0 A, and the texts of a tolerance that is not
// a positive finite number and of a matrix with a NaN or infinite entry; the
// "did not converge" text when the balanced path's Schur iteration exceeds
// its limit too (40 steps per eigenvalue), which no finite matrix of the
// tests or of the fuzzer's runs reaches. eigen22 hands out two
// heap objects that the caller owns and must delete.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "matrix/arithmetic.hpp"
#include "matrix/balanced_schur.hpp"
#include "matrix/construction.hpp"
#include "matrix/eigen_robust_path.hpp"
#include "matrix/hessenberg.hpp"
#include "matrix/hessenberg_eigenvectors.hpp"
#include "matrix/householder.hpp"
#include "matrix/matrix_core.hpp"
#include "matrix/norms.hpp"
#include "matrix/real_schur.hpp"
#include "matrix/schur_eigenvectors.hpp"

namespace lqr {

// Sweeps in a row without a deflation after which the double-shift
// iteration counts as stalled and the robust path takes over. The program's
// 8 x 8 Hamiltonian needs 17 sweeps in all. Without exceptional shifts a
// matrix that does converge may still go hundreds of sweeps without a
// deflation: among 16,000 random Gaussian matrices of orders 1 to 16, one in
// a thousand needed more than 568 in a row before a deflation, and 10 more
// than 1000. The criterion is set so that at least 99.9 % of such matrices
// take the iteration's own path to its end, and bounds that path at
// eigenStallSweeps n sweeps in all.
inline constexpr std::uint64_t eigenStallSweeps = 1000;

namespace eigen_detail {

using Cplx = Complex<double>;

// The two roots of the 2 x 2 block of H at (i, i), as values.
inline std::pair<Cplx, Cplx> blockRoots(Matrix<double> const& H, int i)
{
    Cplx* first = nullptr;
    Cplx* second = nullptr;
    H.eigen22(i, i, first, second);
    std::unique_ptr<Cplx> const firstOwner(first);
    std::unique_ptr<Cplx> const secondOwner(second);
    return {*first, *second};
}

// A root is stable when it moved by at most half its modulus since the
// previous sweep.
inline bool isStable(Cplx const& root, Cplx const& previous)
{
    return (root + previous * (-1.0)).magnitude() <= 0.5 * root.magnitude();
}

struct Shifts {
    double sum;      // s, the sum of the two shifts
    double product;  // t, their product
};

// Shifts for the next sweep from the trailing block's roots r1, r2 and those
// seen before the previous sweep, p1, p2: the stable roots, or the previous
// pair when neither is stable.
inline Shifts chooseShifts(Cplx const& r1, Cplx const& r2, Cplx const& p1, Cplx const& p2)
{
    bool const stable1 = isStable(r1, p1);
    bool const stable2 = isStable(r2, p2);
    if (stable1 && stable2) {
        return {(r1 + r2).re, (r1 * r2).re};
    }
    if (stable1) {
        return {r1.re + r1.re, r1.re * r1.re};
    }
    if (stable2) {
        return {r2.re + r2.re, r2.re * r2.re};
    }
    return {(p1 + p2).re, (p1 * p2).re};
}

// The vector (x, y, z) that the reflector of step k of a sweep annihilates.
// At k = 0 it is the first column of (H - s1 I)(H - s2 I) for shifts of sum s
// and product t; later it is the bulge below the subdiagonal of column k - 1.
struct SweepVector {
    double x;
    double y;
    double z;
};

inline SweepVector sweepVector(Matrix<double> const& H, int const k, int const m,
                               Shifts const& shifts)
{
    if (k == 0) {
        double const h00 = H(0, 0);
        return {((h00 * h00 - shifts.sum * h00) + shifts.product) + H(1, 0) * H(0, 1),
                ((H(1, 1) + h00) - shifts.sum) * H(1, 0), H(1, 0) * H(2, 1)};
    }
    return {H(k, k - 1), H(k + 1, k - 1), (k == m - 2) ? 0.0 : H(k + 2, k - 1)};
}

// The 3 x 3 reflector I - 2 w w^T / (w^T w) at (k, k) that maps (x, y, z)
// onto a multiple of the first unit vector, as its block -2 w w^T / (w^T w);
// nothing for a zero vector, which needs no reflection and defines none.
// Each entry is formed as the library's matrix operations would form it: w^T
// w and w w^T as products summed from 0.0, then the block scaled by -2.0,
// then by 1.0 / w^T w.
inline std::optional<householder::SmallReflector> sweepReflector(SweepVector const& u, int const k)
{
    double const nu = std::sqrt((u.x * u.x + u.y * u.y) + u.z * u.z);
    double const w[3] = {u.x >= 0 ? u.x + nu : u.x - nu, u.y, u.z};
    double wtw = 0.0;
    for (double const wi : w) {
        wtw = wi * wi + wtw;
    }
    if (wtw == 0.0) {
        return std::nullopt;
    }
    double const reciprocal = 1.0 / wtw;
    householder::SmallReflector reflector{{}, 3, static_cast<std::uint32_t>(k)};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            double const outer = w[i] * w[j] + 0.0;
            reflector.block[static_cast<std::size_t>(i * 3 + j)] = reciprocal * (-2.0 * outer);
        }
    }
    return reflector;
}

// One double-shift sweep over the active block, rows and columns 0 .. m-1:
// the first reflector brings in the shifts, the others chase the bulge down.
// Nothing outside the active block is read again, so only the active block
// is transformed (see SimilarityTransformation).
inline void performSweep(householder::SimilarityTransformation& similarity, Matrix<double> const& H,
                         int const m, Shifts const& shifts)
{
    for (int k = 0; k <= m - 2; ++k) {
        if (auto const reflector = sweepReflector(sweepVector(H, k, m, shifts), k)) {
            similarity.apply(*reflector, static_cast<std::uint32_t>(m));
        }
    }
}

// True when every entry of the active block, rows and columns 0 .. m-1, is
// finite.
inline bool activeBlockFinite(Matrix<double> const& H, int const m)
{
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < m; ++j) {
            if (!std::isfinite(H(i, j))) {
                return false;
            }
        }
    }
    return true;
}

// The deflation test at the bottom of the active block, against the threshold
// tau = min(|H(m-2, m-2)|, |H(m-1, m-1)|) tolerance + tolerance: one real
// eigenvalue when H(m-1, m-2) is below it, else the trailing 2 x 2 block's
// two roots when H(m-2, m-3) is. Stores what it finds and returns the new
// active order.
inline int deflateAtBottom(Matrix<double> const& H, int m, double const tolerance,
                           Matrix<Cplx>& lambda)
{
    double const tau =
        std::min(std::fabs(H(m - 2, m - 2)), std::fabs(H(m - 1, m - 1))) * tolerance + tolerance;
    if (std::fabs(H(m - 1, m - 2)) < tau) {
        m -= 1;
        lambda(m, 0) = Cplx(H(m, m), 0.0);
    } else if (std::fabs(H(m - 2, m - 3)) < tau) {
        auto const [first, second] = blockRoots(H, m - 2);
        lambda(m - 1, 0) = first;
        lambda(m - 2, 0) = second;
        m -= 2;
    }
    return m;
}

// The eigenvalues of the last active block, of order 1 or 2: its entry, or
// the two roots with the first at index 0.
inline void storeLastBlock(Matrix<double> const& H, int const m, Matrix<Cplx>& lambda)
{
    if (m == 1) {
        lambda(0, 0) = Cplx(H(0, 0), 0.0);
        return;
    }
    auto const [first, second] = blockRoots(H, 0);
    lambda(0, 0) = first;
    lambda(1, 0) = second;
}

// Which path gave eigen's result (see solve).
enum class EigenPath {
    iteration,              // the double-shift iteration and the recursion
    robustAfterStall,       // the iteration stalled
    robustAfterOverflow,    // the iteration met a non-finite value
    robustReducible,        // H0 has an exactly zero subdiagonal entry
    robustNonFiniteVector,  // the recursion gave a non-finite vector
};

// The eigen solver, with the reflectors applied as the given application
// says; *path, when given, receives the path taken. A must be square.
//
// The iteration's own path: the Hessenberg reduction, the double-shift iteration
// with its deflation at the bottom of the active block, and the eigenvector
// recursion on H0. Where that path cannot finish, the robust path gives the
// whole result instead:
//  - the iteration stalls: eigenStallSweeps sweeps in a row without a
//    deflation;
//  - the iteration meets a non-finite value (an overflow), after which
//    nothing can deflate;
//  - H0 has an exactly zero subdiagonal entry, across which the recursion
//    cannot reach the eigenvectors;
//  - the recursion gives a non-finite vector.
inline Matrix<Cplx> solve(Matrix<double> const& A, double const tolerance,
                          householder::Application const application,
                          EigenPath* const path = nullptr)
{
    if (path != nullptr) {
        *path = EigenPath::iteration;
    }
    if (!(tolerance > 0.0) || !std::isfinite(tolerance)) {
        throw MatrixException(message::eigenBadTolerance);
    }
    if (!allFinite(A)) {
        throw MatrixException(message::eigenNonFinite);
    }
    std::uint32_t const n = A.rowCount();
    Matrix<Cplx> lambda(n, 1);
    Matrix<double> Q = identityMatrix(n);
    Matrix<double> H = hessenberg_detail::reduce(A, &Q, application);
    Matrix<double> const H0 = H;  // shared until the first reflector gives H its own storage
    householder::SimilarityTransformation similarity(H, nullptr, application);
    auto robust = [&](EigenPath const reason) {
        if (path != nullptr) {
            *path = reason;
        }
        return robustSolve(A, H0, Q, application);
    };

    // Zones of H: rows and columns 0 .. m-1 are the active block, still
    // iterated; the eigenvalues of the trailing rows m .. n-1 are known.
    int m = static_cast<int>(n);
    bool first = true;
    Shifts shifts{0.0, 0.0};
    Cplx p1;
    Cplx p2;
    std::uint64_t sweepsWithoutDeflation = 0;
    while (m > 2) {
        // Shifts from the roots of the trailing 2 x 2 block; the very first
        // sweep is an unshifted double step.
        auto const [r1, r2] = blockRoots(H, m - 2);
        if (first) {
            first = false;
        } else {
            shifts = chooseShifts(r1, r2, p1, p2);
        }
        p1 = r1;
        p2 = r2;

        if (sweepsWithoutDeflation == eigenStallSweeps) {
            return robust(EigenPath::robustAfterStall);
        }
        ++sweepsWithoutDeflation;
        performSweep(similarity, H, m, shifts);
        if (!activeBlockFinite(H, m)) {
            return robust(EigenPath::robustAfterOverflow);
        }
        int const deflated = deflateAtBottom(H, m, tolerance, lambda);
        if (deflated != m) {
            sweepsWithoutDeflation = 0;
        }
        m = deflated;
    }
    storeLastBlock(H, m, lambda);

    if (!isUnreduced(H0)) {
        return robust(EigenPath::robustReducible);
    }
    Matrix<Cplx> const Y = hessenbergEigenvectors(H0, lambda);
    Matrix<Cplx> E = backTransform(Q, Y, lambda);
    if (!allFinite(E)) {
        return robust(EigenPath::robustNonFiniteVector);
    }
    return E;
}

}  // namespace eigen_detail

template <typename T>
void Matrix<T>::eigen22(int const& i, int const& j, Complex<double>*& first,
                        Complex<double>*& second) const requires std::is_same_v<T, double>
{
    onlyMatrixException([&] {
        double const a = (*this)(i, j);
        double const b = (*this)(i, j + 1);
        double const c = (*this)(i + 1, j);
        double const d = (*this)(i + 1, j + 1);
        double const D = (a - d) * (a - d) + (b * c) * 4.0;
        if (D >= 0) {
            first = new Complex<double>(((a + d) + std::sqrt(D)) * 0.5, 0.0);
            second = new Complex<double>(((a + d) - std::sqrt(D)) * 0.5, 0.0);
        } else {
            // D < 0, or NaN, which yields NaN parts here.
            double const im = std::sqrt(-D) * 0.5;
            first = new Complex<double>((a + d) * 0.5, im);
            second = new Complex<double>((a + d) * 0.5, -im);
        }
    });
}

template <typename T>
Matrix<Complex<double>> Matrix<T>::eigen(
    double const& tolerance) const requires std::is_same_v<T, double>
{
    return onlyMatrixException([&] {
        if (rows != cols) {
            throw MatrixException(message::operationVoid);
        }
        return eigen_detail::solve(*this, tolerance, householder::Application::structured);
    });
}

}  // namespace lqr

// Checks of the weights of a regulator problem before it is designed: the
// input weight R must be symmetric positive definite (R^-1 exists and the
// cost grows with every input), the state weight Q (or an output weight Qy)
// symmetric positive semi-definite (no state direction is rewarded). Neither
// getP nor designRegulator checks this; a design file's weights come from a
// person, so the program checks them and says which rule a weight breaks.
//
// Both are decided to the rounding of the weight's own data, with the
// tolerance n * weightTolerance * ||W|| (Frobenius norm): a weight formed by
// a script, Q = (G W) G^T, is symmetric only to its last bits, and a typing
// error is far above that. A weight that passes is used by its symmetric
// part (design/riccati_problem.hpp). Definiteness is decided on the
// eigenvalues of the symmetric part (matrix/symmetric_eigen.hpp).
#pragma once

#include <cstdint>
#include <vector>

#include "matrix/matrix.hpp"
#include "matrix/symmetric_eigen.hpp"

namespace lqr {

// The tolerance of both checks, relative to the Frobenius norm: an n x n
// weight's mirrored entries may differ, and its eigenvalues are taken as
// zero, within n * weightTolerance * ||S||, the accuracy that rounding in
// the matrix itself and in the eigenvalues allows. For the input weight R
// the same bound is the largest condition number that double precision can
// use: 1 / (m * weightTolerance). A matrix such as [[1, 1], [1, 1]] (eigenvalues 0 and 2) is then
// semi-definite but not definite, whatever its last bits.
inline constexpr double weightTolerance = 0x1p-52;

struct WeightCheck {
    enum class Verdict { passes, notSquare, notSymmetric, notDefinite };
    Verdict verdict = Verdict::passes;
    // For notSymmetric: the (row, column) above the diagonal whose mirror
    // differs most, the first in row order of the largest, its difference
    // |W(i, j) - W(j, i)| and the tolerance it is above.
    std::uint32_t row = 0;
    std::uint32_t column = 0;
    double asymmetry = 0.0;
    double symmetryTolerance = 0.0;
    // For notDefinite: the smallest eigenvalue and the bound it had to pass
    // (greater than it for a definite weight, at least its negative for a
    // semi-definite one).
    double smallestEigenvalue = 0.0;
    double bound = 0.0;
    // For notDefinite of a definite check with a positive smallest
    // eigenvalue: the condition number, largest over smallest eigenvalue.
    double conditionNumber = 0.0;

    bool passes() const { return verdict == Verdict::passes; }
};

// R symmetric and positive definite: the smallest eigenvalue above
// m * weightTolerance * ||R||, so a condition number of at most about
// 1 / (m * weightTolerance). A zero matrix is not definite.
WeightCheck checkPositiveDefinite(Matrix<double> const& R);

// Q symmetric and positive semi-definite: the smallest eigenvalue at least
// -n * weightTolerance * ||Q||. A zero matrix passes.
WeightCheck checkPositiveSemiDefinite(Matrix<double> const& Q);

}  // namespace lqr

/*
 * Turns a noise model into the matrices an estimator design works with, and rejects a model whose
 * shapes or definiteness do not fit. checkNoiseModel settles the shapes first and the definiteness
 * after, since jointNoiseCovariance indexes Nn by the sizes of Qn and Rn without testing them. The
 * functions that form covariances therefore expect a model that has passed the shape checks.
 * Whether a cross covariance exists is decided in one place, hasCrossCovariance.
 */
#include "design/noise_model.hpp"

#include <sstream>
#include <string>

#include "design/riccati_problem.hpp"
#include "design/weight_checks.hpp"
#include "matrix/shape_text.hpp"

namespace lqr {

namespace {

// Passes silently or throws with the reason. definite selects the strict test, and the wording of
// the message follows the same flag.
void checkCovariance(char const* name, Matrix<double> const& S, bool const definite)
{
    WeightCheck const check = definite ? checkPositiveDefinite(S) : checkPositiveSemiDefinite(S);
    std::ostringstream why;
    switch (check.verdict) {
        case WeightCheck::Verdict::passes:
            return;
        case WeightCheck::Verdict::notSquare:
            why << name << " is not square: " << shapeText(S);
            break;
        case WeightCheck::Verdict::notSymmetric:
            // The check counts from zero and the message from one, so row 0, column 2 is reported
            // as entry (1, 3).
            why << name << " is not symmetric: entry (" << check.row + 1 << ", " << check.column + 1
                << ") differs from entry (" << check.column + 1 << ", " << check.row + 1 << ")";
            break;
        case WeightCheck::Verdict::notDefinite:
            why << name << " is not positive " << (definite ? "definite" : "semi-definite")
                << ": its smallest eigenvalue " << check.smallestEigenvalue << " is "
                << (definite ? "not above " : "below ") << check.bound;
            break;
    }
    throw MatrixException(why.str());
}

}  // namespace

Matrix<double> processNoiseCovariance(NoiseModel const& noise)
{
    // Rounding in the two products can leave mirrored entries slightly different; taking the
    // symmetric part makes them equal.
    return symmetricPart((noise.G * noise.Qn) * noise.G.transpose());
}

bool hasCrossCovariance(NoiseModel const& noise)
{
    // Looks at the rows alone, so a 0 x 3 Nn also counts as none here; checkNoiseModel tests the
    // columns as well.
    return noise.Nn.rowCount() != 0;
}

Matrix<double> processCrossCovariance(NoiseModel const& noise, std::uint32_t const q)
{
    if (!hasCrossCovariance(noise)) {
        // An empty Nn does not carry the number of measurements, which is why the caller passes q.
        return Matrix<double>(noise.G.rowCount(), q);
    }
    return noise.G * noise.Nn;
}

Matrix<double> jointNoiseCovariance(NoiseModel const& noise)
{
    std::uint32_t const w = noise.Qn.rowCount();
    std::uint32_t const q = noise.Rn.rowCount();
    bool const cross = hasCrossCovariance(noise);
    Matrix<double> J(w + q, w + q);
    for (std::uint32_t i = 0; i < w + q; ++i) {
        for (std::uint32_t j = 0; j < w + q; ++j) {
            int const r = static_cast<int>(i);
            int const c = static_cast<int>(j);
            int const wi = static_cast<int>(w);
            if (i < w && j < w) {
                J(r, c) = noise.Qn(r, c);
            } else if (i >= w && j >= w) {
                J(r, c) = noise.Rn(r - wi, c - wi);
            } else if (cross) {
                // With w = 2 and q = 1, J(0, 2) is Nn(0, 0) and its mirror J(2, 0) reads the same
                // entry; without Nn both blocks stay zero.
                J(r, c) = i < w ? noise.Nn(r, c - wi) : noise.Nn(c, r - wi);
            }
        }
    }
    return J;
}

void checkNoiseModel(Matrix<double> const& A, Matrix<double> const& Cm, NoiseModel const& noise)
{
    std::uint32_t const n = A.rowCount();
    if (n == 0 || A.columnCount() != n) {
        throw MatrixException("A must be square with at least one row: it is " + shapeText(A));
    }
    if (Cm.rowCount() == 0 || Cm.columnCount() != n) {
        throw MatrixException("the measurement matrix C_m must have " + std::to_string(n) +
                              " columns and at least one row: it is " + shapeText(Cm));
    }
    std::uint32_t const q = Cm.rowCount();
    if (noise.G.rowCount() != n || noise.G.columnCount() == 0) {
        throw MatrixException("G must have " + std::to_string(n) +
                              " rows and at least one column: it is " + shapeText(noise.G));
    }
    std::uint32_t const w = noise.G.columnCount();
    auto requireShape = [](char const* name, Matrix<double> const& M, std::uint32_t const rows,
                           std::uint32_t const columns) {
        if (M.rowCount() != rows || M.columnCount() != columns) {
            throw MatrixException(std::string(name) + " must be " + std::to_string(rows) + " x " +
                                  std::to_string(columns) + ": it is " + shapeText(M));
        }
    };
    requireShape("Qn", noise.Qn, w, w);
    requireShape("Rn", noise.Rn, q, q);
    // The column test catches an Nn with columns but no rows, which would otherwise pass as
    // absent.
    if (hasCrossCovariance(noise) || noise.Nn.columnCount() != 0) {
        requireShape("Nn", noise.Nn, w, q);
    }
    checkCovariance("Qn", noise.Qn, false);
    checkCovariance("Rn", noise.Rn, true);
    // Sound diagonal blocks do not bound Nn: Qn = 1, Rn = 1 and Nn = 2 give a joint matrix with
    // the eigenvalues 3 and -1.
    if (hasCrossCovariance(noise)) {
        checkCovariance("the joint covariance [[Qn, Nn], [Nn^T, Rn]]", jointNoiseCovariance(noise),
                        false);
    }
}

}  // namespace lqr

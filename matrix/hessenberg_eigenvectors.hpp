// The eigen solver's eigenvectors on its iteration's path (matrix/eigen.hpp):
//
//   isUnreduced(H0)                      no subdiagonal entry of H0 exactly zero
//   hessenbergEigenvectors(H0, lambda)   the eigenvectors of the unreduced H0
//   backTransform(Q, Y, lambda)          E: Q Y scaled to unit columns, lambda beside
//
// Every formula is evaluated in the association written here, as the
// solver's own results need.
#pragma once

#include <cmath>

#include "matrix/arithmetic.hpp"
#include "matrix/matrix_core.hpp"

namespace lqr::eigen_detail {

using Cplx = Complex<double>;

// True when no subdiagonal entry of the Hessenberg form H0 is exactly zero:
// then the recursion below reaches every eigenvector.
inline bool isUnreduced(Matrix<double> const& H0)
{
    for (int r = 0; r + 1 < static_cast<int>(H0.rowCount()); ++r) {
        if (H0(r + 1, r) == 0.0) {
            return false;
        }
    }
    return true;
}

// Eigenvectors of the unreduced Hessenberg form H0, by column: component
// n - 1 is one and each component above it solves row r + 1 of
// (H0 - lambda I) y = 0.
//
// Each eigenvalue of an unreduced Hessenberg matrix has a one-dimensional
// eigenspace, so an eigenvalue that equals an earlier one exactly is a
// defective one, with no eigenvector of its own: its column repeats the
// earlier one's, and the matrix of eigenvectors is singular.
inline Matrix<Cplx> hessenbergEigenvectors(Matrix<double> const& H0, Matrix<Cplx> const& lambda)
{
    int const n = static_cast<int>(H0.rowCount());
    Matrix<Cplx> Y(H0.rowCount(), H0.rowCount());
    for (int j = 0; j < n; ++j) {
        int earlier = 0;
        while (earlier < j && lambda(earlier, 0) != lambda(j, 0)) {
            ++earlier;
        }
        if (earlier < j) {
            for (int r = 0; r < n; ++r) {
                Y(r, j) = Y(r, earlier);
            }
            continue;
        }
        Y(n - 1, j) = Cplx(1.0, 0.0);
        for (int r = n - 2; r >= 0; --r) {
            Cplx const shifted(lambda(j, 0).re - H0(r + 1, r + 1), lambda(j, 0).im);
            Y(r, j) = Y(r + 1, j) * shifted;
            for (int l = r + 2; l < n; ++l) {
                Y(r, j) = Y(r, j) + (Y(l, j) * H0(r + 1, l)) * (-1.0);
            }
            Y(r, j) = Y(r, j) * (1.0 / H0(r + 1, r));
        }
    }
    return Y;
}

// E: the eigenvectors Q Y in columns 0 .. n-1, each scaled to unit length,
// and the eigenvalues in column n.
inline Matrix<Cplx> backTransform(Matrix<double> const& Q, Matrix<Cplx> const& Y,
                                  Matrix<Cplx> const& lambda)
{
    int const n = static_cast<int>(Q.rowCount());
    Matrix<Cplx> E(Q.rowCount(), Q.rowCount() + 1);
    for (int c = 0; c < n; ++c) {
        E(c, n) = lambda(c, 0);
        for (int r = 0; r < n; ++r) {
            for (int q = 0; q < n; ++q) {
                E(r, c) = E(r, c) + Y(q, c) * Q(r, q);
            }
        }
        double squaredLength = 0.0;
        for (int r = 0; r < n; ++r) {
            squaredLength = squaredLength + E(r, c).squaredMagnitude();
        }
        double const scale = 1.0 / std::sqrt(squaredLength);
        for (int r = 0; r < n; ++r) {
            E(r, c) = E(r, c) * scale;
        }
    }
    return E;
}

}  // namespace lqr::eigen_detail

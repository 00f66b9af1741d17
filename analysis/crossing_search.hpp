// The search for the frequencies where a scalar loop crosses |L| = 1 or the
// real axis, shared by the margins and the return difference:
//
//   SquaredZeros zeros(T)        for t(s) = d + c (s I - T)^-1 b, T quasi upper
//                                triangular (a form's or its image's)
//   zeros.ofRealPart(d - 1/2, c, b)  the points s where Re t = 1/2 on the axis
//   zeros.ofImaginaryPart(c, b)      the points s where Im t = 0 on the axis
//   refineRoot(f, w0, top)       the sign change of f near w0, to the last bit
//   distinct(values)             sorted, near-equal values once
//
// On the axis, (j nu I - T)^-1 = -(T + j nu I) (T^2 + nu^2 I)^-1, so with
// z = -nu^2
//   Re t(j nu) = d + c T (z I - T^2)^-1 b,   Im t(j nu) = nu c (z I - T^2)^-1 b:
// both are scalar systems of order n in z on the matrix T^2, whose zeros are
// the finite eigenvalues of the pencil [T^2 - z I, b; c', alpha] (c' = c T
// or c). With a shift z0 = -sigma^2 that is not a zero and
// K = (T^2 - z0 I)^-1, they are z = z0 + 1 / mu for the eigenvalues mu != 0
// of the n x n matrix K + (K b)(c' K) / (alpha - c' K b) (shift and invert;
// mu = 0 is a zero at infinity). The zeros on the axis of the order-2n
// problems of the level set (the Hamiltonian of Boyd, Balakrishnan and
// Kabamba) and of the phase pencil are the points s = sqrt(z): each is found
// by one eigenvalue problem of order n instead of 2n, on a matrix that T^2
// and K, shared by every input, make in n^2 operations. K is formed once per
// form; sigma is the geometric mean of the smallest and the largest pole
// magnitude, moved off the poles' frequencies, so that z is resolved to a
// relative eps ||K|| |z - z0|^2 / |z|: at every frequency within about eight
// decades of sigma.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "matrix/matrix.hpp"

namespace lqr::analysis_detail {

class SquaredZeros {
public:
    explicit SquaredZeros(Matrix<double> const& T);

    // The points s = sqrt(z) (principal root) of the zeros z; c and b are n
    // entries each.
    std::vector<Complex<double>> ofRealPart(double alpha, double const* c, double const* b) const;
    std::vector<Complex<double>> ofImaginaryPart(double const* c, double const* b) const;

private:
    std::vector<Complex<double>> zeros(double alpha, std::vector<double> const& c,
                                       double const* b) const;
    Matrix<double> shiftedInverse(double sigma) const;

    Matrix<double> T_{0, 0};
    Matrix<double> square_{0, 0};
    std::vector<double> shifts_;
    Matrix<double> inverse_{0, 0};
};

// The frequencies nu > 0 of the points near the imaginary axis: |Re s| at
// most 1e-6 (|s| + scale).
std::vector<double> axisPoints(std::vector<Complex<double>> const& points, double scale);

std::optional<double> refineRoot(std::function<double(double)> const& f, double w0, double top);

std::vector<double> distinct(std::vector<double> values);

}  // namespace lqr::analysis_detail

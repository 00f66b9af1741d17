// The singular values of a complex matrix (matrix/complex_singular_values.hpp)
// against the values it was made of.
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "matrix/complex_singular_values.hpp"
#include "matrix/matrix.hpp"
#include "support/random_matrices.hpp"

namespace {

using lqr::Complex;
using lqr::Matrix;
using Cplx = Complex<double>;

// U diag(sigma) V^H with U and V products of complex plane rotations
// (unitary to rounding): its singular values are sigma, each to a few units
// of rounding of the largest, over square matrices of several orders with
// spreads up to 10^12 and repeated values, a rank-deficient one and a zero.
TEST(SingularValues, AreThoseAMatrixWasMadeOf)
{
    // Applies rotations of random angles and phases, one for every pair,
    // from the seed: to the rows of X (X <- G X) or to its columns.
    auto const rotate = [](Matrix<Cplx>& X, std::uint32_t seed, bool rows) {
        int const n = static_cast<int>(X.rowCount());
        Matrix<double> const angles = lqr::test::randomMatrix(n, n, seed);
        Matrix<double> const phases = lqr::test::randomMatrix(n, n, seed + 1);
        for (int p = 0; p < n; ++p) {
            for (int q = p + 1; q < n; ++q) {
                double const c = std::cos(3.0 * angles(p, q));
                double const s = std::sin(3.0 * angles(p, q));
                Cplx const e(std::cos(3.0 * phases(p, q)), std::sin(3.0 * phases(p, q)));
                for (int k = 0; k < n; ++k) {
                    Cplx& x = rows ? X(p, k) : X(k, p);
                    Cplx& y = rows ? X(q, k) : X(k, q);
                    Cplx const xp = x;
                    Cplx const yp = e * y;
                    x = xp * c + yp * s;
                    y = yp * c + xp * (-s);
                }
            }
        }
    };
    struct Case {
        char const* name;
        std::vector<double> sigma;
    };
    std::vector<Case> const cases = {
        {"order 1", {2.5}},
        {"order 2", {3.0, 0.25}},
        {"spread 1e12", {1e6, 1e3, 1.0, 1e-3, 1e-6}},
        {"repeated", {2.0, 2.0, 2.0, 0.5, 0.5, 0.1}},
        {"rank deficient", {4.0, 1.0, 0.0, 0.0}},
        {"zero", {0.0, 0.0, 0.0}},
        {"order 24", {9, 8.5, 8, 7.5, 7, 6.5, 6,   5.5, 5,   4.5, 4,   3.5,
                      3, 2.5, 2, 1.5, 1, 0.9, 0.8, 0.7, 0.6, 0.5, 0.4, 0.3}},
    };
    std::uint32_t seed = 500;
    for (Case const& c : cases) {
        unsigned const n = static_cast<unsigned>(c.sigma.size());
        Matrix<Cplx> M(n, n);
        for (unsigned i = 0; i < n; ++i) {
            M(static_cast<int>(i), static_cast<int>(i)) = Cplx(c.sigma[i], 0.0);
        }
        rotate(M, seed, false);
        rotate(M, seed + 7, true);
        seed += 20;
        std::vector<double> const got = lqr::singularValues(M);
        ASSERT_EQ(got.size(), n) << c.name;
        double const largest = c.sigma.front();
        for (unsigned k = 0; k < n; ++k) {
            EXPECT_NEAR(got[k], c.sigma[k],
                        64.0 * n * std::numeric_limits<double>::epsilon() * largest)
                << c.name << ", value " << k;
        }
        // The largest alone, by the tridiagonal form of M^H M.
        EXPECT_NEAR(lqr::largestSingularValue(M), largest,
                    16.0 * n * std::numeric_limits<double>::epsilon() * largest)
            << c.name;
    }
}

}  // namespace

// The real Schur decomposition at the design's large orders against LAPACK:
// the eigenvalues read off realSchurDecomposition's T must be dgeev's, and
// those of the Francis iteration on the library's own Hessenberg form H
// (realSchurPadded) must be dhseqr's on the same H, as multisets (each of
// ours matched to the nearest LAPACK value not matched yet), to a tolerance
// relative to ||A||_F (about 450 eps: the differences seen are 10 to 50
// times smaller). The cases: random matrices of orders 256 and 512,
// a Hamiltonian of a random plant of 256 states (order 512), a graded
// matrix and the cyclic permutation of order 512 (the iteration's
// exceptional shifts).
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "matrix/hessenberg_reduction.hpp"
#include "matrix/matrix.hpp"
#include "matrix/real_schur.hpp"
#include "matrix/schur_decomposition.hpp"
#include "reference/lapack_reference.hpp"
#include "support/named_cases.hpp"

namespace {

using lqr::Matrix;
using lqr::test::caseName;

Matrix<double> gaussian(unsigned const n, std::uint64_t const seed)
{
    std::vector<double> const v = lqr::reference::gaussianValues(std::size_t{n} * n, seed);
    Matrix<double> A(n, n);
    for (unsigned i = 0; i < n; ++i) {
        for (unsigned j = 0; j < n; ++j) {
            A(static_cast<int>(i), static_cast<int>(j)) = v[std::size_t{i} * n + j];
        }
    }
    return A;
}

// The bound of an eigenvalue's distance: tolerance times the norm scale,
// ||A||_F, or for the graded matrix that of the matrix it was graded from
// (the same eigenvalues; the grading's ||A||_F would bound nothing).
struct SchurCase {
    std::string name;
    Matrix<double> A;
    double tolerance;
    double scale;
};

// By its name: GoogleTest would print the object's bytes, padding and all.
void PrintTo(SchurCase const& c, std::ostream* os)
{
    *os << c.name;
}

SchurCase withNorm(std::string name, Matrix<double> A, double const tolerance)
{
    double const scale = lqr::reference::frobenius(A);
    return {std::move(name), std::move(A), tolerance, scale};
}

std::vector<SchurCase> schurCases()
{
    std::vector<SchurCase> cases;
    cases.push_back(withNorm("gaussian256", gaussian(256, 11), 1e-13));
    cases.push_back(withNorm("gaussian512", gaussian(512, 12), 1e-13));
    {
        unsigned const n = 256;
        Matrix<double> const A = gaussian(n, 13);
        Matrix<double> const B = gaussian(n, 14);
        Matrix<double> G(n, n);
        for (int i = 0; i < static_cast<int>(n); ++i) {
            for (int j = 0; j < static_cast<int>(n); ++j) {
                for (int k = 0; k < static_cast<int>(n / 4); ++k) {
                    G(i, j) += B(i, k) * B(j, k);
                }
            }
        }
        Matrix<double> H(2 * n, 2 * n);
        int const m = static_cast<int>(n);
        for (int i = 0; i < m; ++i) {
            for (int j = 0; j < m; ++j) {
                H(i, j) = A(i, j) / std::sqrt(256.0);
                H(i, j + m) = -G(i, j);
                H(i + m, j) = i == j ? -1.0 : 0.0;
                H(i + m, j + m) = -A(j, i) / std::sqrt(256.0);
            }
        }
        cases.push_back(withNorm("hamiltonian512", H, 1e-13));
    }
    {
        // Entry (i, j) times 2^((j - i) / 8): a similarity, graded over 2^32.
        Matrix<double> A = gaussian(256, 15);
        double const scale = lqr::reference::frobenius(A);
        for (int i = 0; i < 256; ++i) {
            for (int j = 0; j < 256; ++j) {
                A(i, j) = std::ldexp(A(i, j), (j - i) / 8);
            }
        }
        cases.push_back({"graded256", A, 1e-13, scale});
    }
    {
        Matrix<double> A(512, 512);
        for (int i = 0; i < 512; ++i) {
            A((i + 1) % 512, i) = 1.0;
        }
        cases.push_back(withNorm("cyclic512", A, 1e-13));
    }
    return cases;
}

// Each of ours within bound of a LAPACK value of its own.
void expectSameMultiset(std::vector<std::complex<double>> const& ours,
                        std::vector<std::complex<double>> const& lapack, double const bound)
{
    ASSERT_EQ(ours.size(), lapack.size());
    std::vector<bool> used(lapack.size(), false);
    double worst = 0.0;
    for (std::complex<double> const& z : ours) {
        std::size_t nearest = lapack.size();
        for (std::size_t l = 0; l < lapack.size(); ++l) {
            if (!used[l] && (nearest == lapack.size() ||
                             std::abs(lapack[l] - z) < std::abs(lapack[nearest] - z))) {
                nearest = l;
            }
        }
        used[nearest] = true;
        worst = std::max(worst, std::abs(lapack[nearest] - z));
        EXPECT_LE(std::abs(lapack[nearest] - z), bound)
            << "ours " << z << ", nearest LAPACK value " << lapack[nearest];
    }
    std::printf("largest distance %.3g (bound %.3g)\n", worst, bound);
}

class SchurVersusLapack : public testing::TestWithParam<SchurCase> {};

TEST_P(SchurVersusLapack, DecompositionHasTheEigenvaluesOfDgeev)
{
    SchurCase const& c = GetParam();
    lqr::SchurDecomposition const s = lqr::realSchurDecomposition(c.A);
    ASSERT_TRUE(s.converged);
    std::vector<std::complex<double>> ours;
    for (lqr::Complex<double> const& z : lqr::eigenvaluesOfSchurForm(s.T)) {
        ours.emplace_back(z.re, z.im);
    }
    expectSameMultiset(ours, lqr::reference::lapackEigenvalues(c.A), c.tolerance * c.scale);
}

TEST_P(SchurVersusLapack, IterationHasTheEigenvaluesOfDhseqrOnTheSameHessenbergForm)
{
    SchurCase const& c = GetParam();
    lqr::HessenbergReduction r = lqr::reduceToHessenberg(c.A.copy());
    lapack_int const n = static_cast<lapack_int>(c.A.rowCount());
    std::vector<double> h = lqr::reference::columnMajor(r.H);
    std::vector<double> wr(static_cast<std::size_t>(n));
    std::vector<double> wi(static_cast<std::size_t>(n));
    ASSERT_EQ(LAPACKE_dhseqr(LAPACK_COL_MAJOR, 'E', 'N', n, 1, n, h.data(), n, wr.data(), wi.data(),
                             nullptr, 1),
              0);
    std::vector<std::complex<double>> lapack;
    for (std::size_t k = 0; k < wr.size(); ++k) {
        lapack.emplace_back(wr[k], wi[k]);
    }
    ASSERT_TRUE(lqr::realSchurPadded(r.H, r.Q));
    std::vector<std::complex<double>> ours;
    for (int p = 0; p < n; ++p) {
        if (p + 1 < n && r.H(p + 1, p) != 0.0) {
            // A complex pair: the block's trace and determinant.
            double const re = 0.5 * (r.H(p, p) + r.H(p + 1, p + 1));
            double const det = r.H(p, p) * r.H(p + 1, p + 1) - r.H(p, p + 1) * r.H(p + 1, p);
            double const im = std::sqrt(std::max(0.0, det - re * re));
            ours.emplace_back(re, im);
            ours.emplace_back(re, -im);
            ++p;
        } else {
            ours.emplace_back(r.H(p, p), 0.0);
        }
    }
    expectSameMultiset(ours, lapack, c.tolerance * c.scale);
}

INSTANTIATE_TEST_SUITE_P(LargeOrders, SchurVersusLapack, testing::ValuesIn(schurCases()), caseName);

}  // namespace

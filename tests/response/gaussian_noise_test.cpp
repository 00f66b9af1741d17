// The program's own Gaussian noise: its bits pinned to an independent
// implementation of the same published algorithms
// (tests/response/gaussian_noise_reference.py prints the values), its
// logarithm against the standard library's, the moments of its normal
// numbers, and the covariance of its vector samples, definite or not.
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "matrix/matrix.hpp"
#include "response/gaussian_noise.hpp"
#include "support/matrix_differences.hpp"
#include "support/matrix_test_support.hpp"

namespace {

using lqr::Matrix;
using lqr::test::matrixOf;

TEST(GaussianNoise, GeneratorBitsAreThoseOfTheDefinitions)
{
    std::uint64_t state = 0;
    EXPECT_EQ(lqr::splitMix64(state), 0xe220a8397b1dcdafu);  // the authors' first output

    lqr::Xoshiro256StarStar generator(5);
    std::vector<std::uint64_t> const expected = {0x49d55178ca54cf69u, 0x9a22115a4d2624dcu,
                                                 0xa648b1ccf0bbbbaeu, 0xd2511e20de933bc5u};
    for (std::uint64_t const value : expected) {
        EXPECT_EQ(generator.next(), value);
    }
}

struct NormalBitsCase {
    std::uint64_t seed;
    std::vector<double> values;
};

TEST(GaussianNoise, NormalNumbersAreThoseOfTheDefinitions)
{
    std::vector<NormalBitsCase> const cases = {
        {5,
         {-0x1.90c622bddd747p+0, 0x1.82b63b2ad2ea3p-1, 0x1.fa35e372befd2p-2, 0x1.101bef52d8271p+0,
          0x1.682904b8a78e1p-4, 0x1.7f31276072634p+0}},
        {12345678901234567u, {-0x1.40d96f2ecb425p+0, -0x1.808a28f3bc833p+0, -0x1.22fb0f71bd786p-1}},
    };
    for (NormalBitsCase const& c : cases) {
        lqr::StandardNormalStream stream(c.seed);
        for (std::size_t k = 0; k < c.values.size(); ++k) {
            EXPECT_EQ(stream.next(), c.values[k]) << "seed " << c.seed << ", number " << k;
        }
    }
}

TEST(GaussianNoise, LogarithmIsThatOfItsDefinitionAndWithinAnUlpOfTheLibrary)
{
    EXPECT_EQ(lqr::naturalLog(0.3), -0x1.34378fcbda721p+0);
    EXPECT_EQ(lqr::naturalLog(1e-300), -0x1.5963447f87fb5p+9);
    EXPECT_EQ(lqr::naturalLog(0.999999), -0x1.0c6f82d74d22fp-20);
    EXPECT_EQ(lqr::naturalLog(1.0), 0.0);
    for (double const x :
         {0x1p-1074, 1e-200, 1e-5, 0.1, 0.5, 0.7071, 0.75, 0.9, 0.999, 1.5, 2.0, 1e10, 1e300}) {
        double const expected = std::log(x);
        EXPECT_LE(std::fabs(lqr::naturalLog(x) - expected),
                  std::nextafter(std::fabs(expected), HUGE_VAL) - std::fabs(expected))
            << x;
    }
}

// 200000 numbers: mean 0, variance 1, skewness 0 and kurtosis 3, each within
// five standard errors of its estimate.
TEST(GaussianNoise, NormalNumbersHaveTheMomentsOfTheStandardNormal)
{
    lqr::StandardNormalStream stream(2026);
    int const count = 200000;
    double sums[4] = {0.0, 0.0, 0.0, 0.0};
    for (int k = 0; k < count; ++k) {
        double const x = stream.next();
        double power = 1.0;
        for (double& s : sums) {
            power *= x;
            s += power;
        }
    }
    double const scale = 5.0 / std::sqrt(double{count});
    EXPECT_NEAR(sums[0] / count, 0.0, scale * 1.0);
    EXPECT_NEAR(sums[1] / count, 1.0, scale * std::sqrt(2.0));
    EXPECT_NEAR(sums[2] / count, 0.0, scale * std::sqrt(15.0));
    EXPECT_NEAR(sums[3] / count, 3.0, scale * std::sqrt(96.0));
}

// The factor of a definite covariance, of a singular one (a zero variance
// and a perfectly correlated pair), and the refusal of one that is not
// semi-definite.
TEST(GaussianNoise, CovarianceFactorReproducesTheCovariance)
{
    std::vector<Matrix<double>> const covariances = {
        matrixOf<double>(2, 2, {2, 0.6, 0.6, 1}),
        matrixOf<double>(3, 3, {1, 0, 2, 0, 0, 0, 2, 0, 4}),
    };
    for (Matrix<double> const& S : covariances) {
        Matrix<double> const F = lqr::covarianceFactor(S);
        EXPECT_LE(lqr::test::frobeniusDistance(F * F.transpose(), S), 1e-15 * frobeniusNorm(S));
        for (std::uint32_t i = 0; i < F.rowCount(); ++i) {
            for (std::uint32_t j = i + 1; j < F.columnCount(); ++j) {
                EXPECT_EQ(F(static_cast<int>(i), static_cast<int>(j)), 0.0);
            }
        }
    }
    EXPECT_THROW(lqr::covarianceFactor(matrixOf<double>(2, 2, {1, 2, 2, 1})), lqr::MatrixException);
}

TEST(GaussianNoise, VectorSamplesHaveTheirCovariance)
{
    Matrix<double> const S = matrixOf<double>(2, 2, {2, 0.6, 0.6, 1});
    lqr::GaussianVectorStream stream(S, 7);
    int const count = 100000;
    Matrix<double> sample(2, 1);
    double sxx = 0.0;
    double sxy = 0.0;
    double syy = 0.0;
    for (int k = 0; k < count; ++k) {
        stream.next(sample);
        sxx += sample(0, 0) * sample(0, 0);
        sxy += sample(0, 0) * sample(1, 0);
        syy += sample(1, 0) * sample(1, 0);
    }
    // Standard errors of the sample covariances: sqrt((S_ii S_jj + S_ij^2) / count).
    auto bound = [&](double const a, double const b, double const c) {
        return 5.0 * std::sqrt((a * b + c * c) / count);
    };
    EXPECT_NEAR(sxx / count, 2.0, bound(2, 2, 2));
    EXPECT_NEAR(sxy / count, 0.6, bound(2, 1, 0.6));
    EXPECT_NEAR(syy / count, 1.0, bound(1, 1, 1));
}

}  // namespace

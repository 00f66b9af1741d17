// Gaussian noise that comes out the same, bit for bit, from every compiler
// and standard library: the noise of the simulated LQG runs.
//
// The standard library's engines are specified, but its distributions are
// not (std::normal_distribution may use any method, and libm's log, sin and
// cos differ between platforms in their last bits). Everything here is
// therefore the program's own and uses only integer operations, the IEEE
// basic operations (+, -, *, /, correctly rounded) and sqrt (correctly
// rounded too), in a fixed order:
//
//  - the generator: xoshiro256** (Blackman and Vigna, "Scrambled linear
//    pseudorandom number generators", ACM TOMS 47, 2021), its 256-bit state
//    seeded by four outputs of splitmix64 from the seed, as its authors
//    recommend;
//  - a uniform double in [0, 1): the top 53 bits of an output times 2^-53,
//    exact;
//  - standard normal pairs by Marsaglia's polar method (Marsaglia and Bray,
//    "A convenient method for generating normal variables", SIAM Review 6,
//    1964): u, v uniform in (-1, 1) as 2 U - 1 (exact), redrawn until
//    0 < s = u^2 + v^2 < 1, then u f and v f with f = sqrt((-2 ln s) / s);
//    the first of the pair is returned, the second kept for the next call;
//  - ln s by naturalLog below: the argument split exactly into m 2^e with m
//    in [sqrt(1/2), sqrt(2)), ln m = 2 atanh((m - 1) / (m + 1)) by its
//    series to a fixed number of terms, and e ln 2 in two parts;
//  - samples of a covariance S as F z, z standard normal and S = F F^T the
//    Cholesky factor, computed once; F may have zero columns (S only
//    semi-definite: noise covariances often are, a state that no noise
//    drives), which the library's definite factorisation
//    (matrix/cholesky.hpp) refuses by design.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "matrix/matrix.hpp"

namespace lqr {

// splitmix64 (Steele, Lea and Flood, "Fast splittable pseudorandom number
// generators", OOPSLA 2014): the next output from the state, which it
// advances.
inline std::uint64_t splitMix64(std::uint64_t& state)
{
    state += 0x9e3779b97f4a7c15u;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
}

class Xoshiro256StarStar {
public:
    explicit Xoshiro256StarStar(std::uint64_t seed)
    {
        for (std::uint64_t& word : s) {
            word = splitMix64(seed);
        }
    }

    std::uint64_t next()
    {
        std::uint64_t const result = rotateLeft(s[1] * 5u, 7) * 9u;
        std::uint64_t const t = s[1] << 17;
        s[2] ^= s[0];
        s[3] ^= s[1];
        s[1] ^= s[2];
        s[0] ^= s[3];
        s[2] ^= t;
        s[3] = rotateLeft(s[3], 45);
        return result;
    }

    // A uniform double in [0, 1): the top 53 bits times 2^-53.
    double uniform() { return static_cast<double>(next() >> 11) * 0x1p-53; }

private:
    static std::uint64_t rotateLeft(std::uint64_t const x, int const k)
    {
        return (x << k) | (x >> (64 - k));
    }

    std::uint64_t s[4] = {0, 0, 0, 0};
};

// ln x for a positive finite x, to about one unit in the last place, from
// basic operations only: x = m 2^e exactly (frexp), m moved into
// [sqrt(1/2), sqrt(2)); with t = (m - 1) / (m + 1), |t| <= 0.1716,
// ln m = 2 t (1 + t^2/3 + t^4/5 + ... + t^22/23) by Horner's rule from the
// last term (the first term left out is below 2^-60 of the sum), and
// e ln 2 added as e ln2High (exact: ln2High has 32 trailing zero bits) plus
// e ln2Low, as fdlibm does. Not for zero, negative, infinite or NaN x.
inline double naturalLog(double const x)
{
    double constexpr ln2High = 6.93147180369123816490e-01;  // 0x3FE62E42FEE00000
    double constexpr ln2Low = 1.90821492927058770002e-10;   // 0x3DEA39EF35793C76
    double constexpr sqrtHalf = 0.70710678118654752440;
    int constexpr lastTerm = 11;  // t^22 / 23
    int e = 0;
    double m = std::frexp(x, &e);  // m in [1/2, 1)
    if (m < sqrtHalf) {
        m = m * 2.0;
        e = e - 1;
    }
    double const t = (m - 1.0) / (m + 1.0);
    double const t2 = t * t;
    double series = 1.0 / static_cast<double>(2 * lastTerm + 1);
    for (int k = lastTerm - 1; k >= 0; --k) {
        series = series * t2 + 1.0 / static_cast<double>(2 * k + 1);
    }
    double const lnM = 2.0 * t * series;
    double const exponent = static_cast<double>(e);
    return exponent * ln2High + (lnM + exponent * ln2Low);
}

// Standard normal numbers by the polar method from a xoshiro256** stream.
class StandardNormalStream {
public:
    explicit StandardNormalStream(std::uint64_t const seed) : generator(seed) {}

    double next()
    {
        if (hasSpare) {
            hasSpare = false;
            return spare;
        }
        double u = 0.0;
        double v = 0.0;
        double s = 0.0;
        do {
            u = 2.0 * generator.uniform() - 1.0;
            v = 2.0 * generator.uniform() - 1.0;
            s = u * u + v * v;
        } while (!(s < 1.0) || s == 0.0);
        double const f = std::sqrt((-2.0 * naturalLog(s)) / s);
        spare = v * f;
        hasSpare = true;
        return u * f;
    }

private:
    Xoshiro256StarStar generator;
    double spare = 0.0;
    bool hasSpare = false;
};

// The lower triangular F with S = F F^T for a symmetric positive
// semi-definite S (Cholesky, column by column, each sum in increasing index
// order). A pivot at most S's dimension times 2^-52 times S's largest
// diagonal entry is taken as zero and its column of F left zero: for a
// semi-definite S that column is zero to rounding. A negative pivot within
// notSemiDefinite times that is rounding too (a covariance accepted as
// semi-definite within the rounding of its data, design/weight_checks.hpp,
// may give one) and is taken as zero as well. Throws MatrixException
// when S is not square or a pivot is more negative (S not semi-definite).
inline Matrix<double> covarianceFactor(Matrix<double> const& S)
{
    int const n = static_cast<int>(S.rowCount());
    if (S.columnCount() != S.rowCount()) {
        throw MatrixException("covarianceFactor: the covariance is not square");
    }
    double largestDiagonal = 0.0;
    for (int i = 0; i < n; ++i) {
        largestDiagonal = std::fmax(largestDiagonal, std::fabs(S(i, i)));
    }
    double const tolerance = static_cast<double>(n) * 0x1p-52 * largestDiagonal;
    Matrix<double> F(S.rowCount(), S.columnCount());
    for (int j = 0; j < n; ++j) {
        double pivot = S(j, j);
        for (int k = 0; k < j; ++k) {
            pivot -= F(j, k) * F(j, k);
        }
        double constexpr notSemiDefinite = 1e4;
        if (pivot < -notSemiDefinite * tolerance) {
            throw MatrixException("covarianceFactor: the covariance is not positive semi-definite");
        }
        if (pivot <= tolerance) {
            continue;
        }
        double const root = std::sqrt(pivot);
        F(j, j) = root;
        for (int i = j + 1; i < n; ++i) {
            double entry = S(i, j);
            for (int k = 0; k < j; ++k) {
                entry -= F(i, k) * F(j, k);
            }
            F(i, j) = entry / root;
        }
    }
    return F;
}

// Samples of a zero-mean Gaussian vector with a given covariance: each the
// factor F of covarianceFactor times the next S's dimension standard normal
// numbers of the stream, in order, each entry summed in increasing index
// order.
class GaussianVectorStream {
public:
    GaussianVectorStream(Matrix<double> const& covariance, std::uint64_t const seed)
        : factor(covarianceFactor(covariance)), normals(seed)
    {
    }

    // Writes the next sample into out (dimension x 1).
    void next(Matrix<double>& out)
    {
        int const n = static_cast<int>(factor.rowCount());
        z.resize(static_cast<std::size_t>(n));
        for (double& value : z) {
            value = normals.next();
        }
        for (int i = 0; i < n; ++i) {
            double entry = 0.0;
            for (int j = 0; j <= i; ++j) {
                entry += factor(i, j) * z[static_cast<std::size_t>(j)];
            }
            out(i, 0) = entry;
        }
    }

    std::uint32_t dimension() const { return factor.rowCount(); }

private:
    Matrix<double> factor;
    StandardNormalStream normals;
    std::vector<double> z;
};

}  // namespace lqr

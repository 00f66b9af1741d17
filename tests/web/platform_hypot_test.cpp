// The page's hypot (web/platform_hypot.hpp) against this machine's C
// library, to the bit: the page's designs are the native program's only
// while the two agree. On pairs of every size and ratio: pseudo-random bit
// patterns, pairs of the size of a reflector's entries, pairs of widely
// different sizes (where ay <= ax·2^-54 ends the computation), and the
// scaled ranges above 2^511 and below 2^-511, subnormals included, with
// the infinities and NaN.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "web/platform_hypot.hpp"

namespace {

double fromBits(std::uint64_t const bits)
{
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool sameBits(double const a, double const b)
{
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

void expectSameAsTheCLibrary(std::vector<std::pair<double, double>> const& pairs)
{
    int failures = 0;
    for (auto const& [x, y] : pairs) {
        double const expected = std::hypot(x, y);
        double const page = lqr::web::platformHypot(x, y);
        EXPECT_TRUE(sameBits(page, expected))
            << std::hexfloat << "hypot(" << x << ", " << y << "): the C library's " << expected
            << ", the page's " << page;
        if (!sameBits(page, expected) && ++failures == 10) {
            return;
        }
    }
}

TEST(PageHypot, EdgeValuesAreTheCLibrarys)
{
    using limits = std::numeric_limits<double>;
    double const values[] = {0.0,
                             -0.0,
                             1.0,
                             -3.0,
                             4.0,
                             0x1p+511,
                             0x1p+512,
                             0x1p-511,
                             0x1p-512,
                             limits::max(),
                             limits::min(),
                             limits::denorm_min(),
                             limits::infinity(),
                             -limits::infinity(),
                             limits::quiet_NaN()};
    std::vector<std::pair<double, double>> pairs;
    for (double const x : values) {
        for (double const y : values) {
            pairs.emplace_back(x, y);
        }
    }
    expectSameAsTheCLibrary(pairs);
}

TEST(PageHypot, PairsOfEverySizeAreTheCLibrarys)
{
    std::mt19937_64 random(19);
    std::uniform_real_distribution<double> entry(-10.0, 10.0);
    std::uniform_int_distribution<int> ratio(0, 60);
    std::uniform_int_distribution<int> exponent(-1100, 1000);
    std::vector<std::pair<double, double>> pairs;
    for (int i = 0; i < 400000; ++i) {
        pairs.emplace_back(fromBits(random()), fromBits(random()));
        pairs.emplace_back(entry(random), entry(random));
        double const x = entry(random);
        pairs.emplace_back(x, std::ldexp(entry(random), -ratio(random)) * x);
        pairs.emplace_back(std::ldexp(entry(random), exponent(random)),
                           std::ldexp(entry(random), exponent(random)));
    }
    expectSameAsTheCLibrary(pairs);
}

}  // namespace

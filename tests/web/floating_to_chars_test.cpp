// The page's std::to_chars of a double (web/floating_to_chars.hpp), which the
// page's build puts in place of a standard library's missing one, against
// this build's standard library: the shortest text and "%.6g" character for
// character, on the numbers where the choices are made (zero, infinities,
// NaN, subnormals, the switch between fixed and scientific notation, the
// numbers of 15, 16 and 17 digits, decimal steps as a run's times) and on
// pseudo-random bit patterns of every exponent.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "web/floating_to_chars.hpp"

namespace {

using Convert = std::to_chars_result (*)(char*, char*, double);

std::string textOf(Convert const convert, double const value)
{
    char text[512];
    std::to_chars_result const result = convert(text, text + sizeof text, value);
    EXPECT_EQ(result.ec, std::errc{});
    return {text, result.ptr};
}

std::to_chars_result libraryShortest(char* first, char* last, double value)
{
    return std::to_chars(first, last, value);
}
std::to_chars_result libraryGeneral(char* first, char* last, double value)
{
    return std::to_chars(first, last, value, std::chars_format::general, 6);
}
std::to_chars_result pageGeneral(char* first, char* last, double value)
{
    return lqr::web::generalChars(first, last, value, 6);
}

double fromBits(std::uint64_t const bits)
{
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The values of the first failures, not a list of thousands.
void expectSameTexts(std::vector<double> const& values)
{
    int failures = 0;
    for (double const value : values) {
        std::string const expected = textOf(libraryShortest, value);
        std::string const shortest = textOf(lqr::web::shortestChars, value);
        std::string const general = textOf(pageGeneral, value);
        bool const same = shortest == expected && general == textOf(libraryGeneral, value);
        EXPECT_TRUE(same) << "value " << expected << ": shortest " << shortest << ", %.6g "
                          << general;
        if (!same && ++failures == 10) {
            return;
        }
    }
}

TEST(PageToChars, EdgeValuesAreWrittenAsTheStandardLibraryWritesThem)
{
    using limits = std::numeric_limits<double>;
    std::vector<double> values = {0.0,
                                  -0.0,
                                  limits::infinity(),
                                  -limits::infinity(),
                                  limits::quiet_NaN(),
                                  -limits::quiet_NaN(),
                                  limits::denorm_min(),
                                  -limits::denorm_min(),
                                  limits::min(),
                                  std::nextafter(limits::min(), 0.0),
                                  limits::max(),
                                  limits::epsilon(),
                                  0.1,
                                  0.3,
                                  0.1 + 0.2,
                                  1.0 / 3.0,
                                  2.0 / 3.0,
                                  9007199254740992.0,
                                  9007199254740993.0,
                                  123456.0,
                                  1234567.0,
                                  999999.5,
                                  5e-324,
                                  1e-7,
                                  1.5e-7,
                                  1e-5,
                                  0.0001,
                                  0.00012345};
    // Around every power of ten, where fixed and scientific notation trade
    // places and the number of digits changes.
    for (int exponent = -310; exponent <= 308; ++exponent) {
        double const power = std::pow(10.0, exponent);
        for (double const value :
             {power, std::nextafter(power, 0.0), std::nextafter(power, limits::infinity()),
              1.5 * power, power / 3.0, 7.0 * power}) {
            values.push_back(value);
        }
    }
    expectSameTexts(values);
}

TEST(PageToChars, DecimalStepsAsARunsTimesAreWrittenAsTheStandardLibraryWritesThem)
{
    std::vector<double> values;
    double t = 0.0;
    for (int i = 1; i <= 30000; ++i) {
        t += 0.01;
        values.push_back(t);
        values.push_back(i * 0.01);
        values.push_back(i * 1e-3);
    }
    expectSameTexts(values);
}

TEST(PageToChars, RandomBitPatternsAreWrittenAsTheStandardLibraryWritesThem)
{
    std::mt19937_64 random(20240601);
    std::vector<double> values;
    for (int i = 0; i < 300000; ++i) {
        values.push_back(fromBits(random()));
    }
    // Numbers of the size a design's results have, and their shortest
    // decimals of a few digits read back.
    std::uniform_real_distribution<double> exponent(-20.0, 20.0);
    std::uniform_int_distribution<int> digits(1, 17);
    for (int i = 0; i < 100000; ++i) {
        double const value = std::pow(10.0, exponent(random));
        values.push_back(value);
        char text[48];
        std::snprintf(text, sizeof text, "%.*e", digits(random) - 1, value);
        values.push_back(std::strtod(text, nullptr));
    }
    expectSameTexts(values);
}

}  // namespace

// writeNumber against the stream's own double output: the same characters for
// edge values and a sweep of random ones in the default state, and the
// stream's own formatting, padding and locale in every other state.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <ios>
#include <limits>
#include <locale>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "matrix/number_format.hpp"

namespace {

using lqr::hasDefaultNumberFormat;
using lqr::writeNumber;

using Limits = std::numeric_limits<double>;

// A decimal comma: a locale whose numbers differ from the classic ones.
struct DecimalComma : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

// A stream put into some state, written to once by writeNumber and once by
// the stream itself.
using StreamSetup = void (*)(std::ostringstream&);

std::string viaWriteNumber(double value, StreamSetup setup)
{
    std::ostringstream os;
    setup(os);
    writeNumber(os, value);
    return os.str();
}

std::string viaStream(double value, StreamSetup setup)
{
    std::ostringstream os;
    setup(os);
    os << value;
    return os.str();
}

void leaveDefault(std::ostringstream&) {}

double fromBits(std::uint64_t bits)
{
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

TEST(NumberFormat, DefaultStateWritesTheStreamsCharactersForEdgeValues)
{
    double const values[] = {
        0.0, -0.0, 1.0, -1.0, 0.5, 1.0 / 3.0, -2.0 / 3.0,
        // Subnormals and the ends of the range.
        Limits::denorm_min(), -Limits::denorm_min(), Limits::min(), fromBits(0x000fffffffffffff),
        Limits::max(), Limits::lowest(),
        // Where general notation turns to the exponent form below 1e-4.
        1e-5, 9.99999e-5, 9.999995e-5, 9.9999949e-5, 1e-4, -1e-4, 0.000123456789,
        // Where six significant digits round up into the exponent form.
        99999.95, 999999.0, 999999.4, 999999.5, 999999.49999999, -999999.5, 1e6, 1234567.0,
        123456.5, 2.5e-7,
        // Large integers and powers of ten.
        1e15, 1e16, 1e17, 1e100, 1e-100, 4503599627370496.0,
        // Values of the program's report.
        0.01, 0.02 + 0.01, 29.99, -32.18, 830.0, -1.0 / 830.0, -0.00643, 1.38,
        // Non-finite values.
        Limits::infinity(), -Limits::infinity(), Limits::quiet_NaN(), -Limits::quiet_NaN()};
    for (double const value : values) {
        SCOPED_TRACE(value);
        EXPECT_EQ(viaWriteNumber(value, leaveDefault), viaStream(value, leaveDefault));
    }
}

TEST(NumberFormat, DefaultStateWritesTheStreamsCharactersForRandomValues)
{
    std::mt19937_64 random(20261221);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    std::uniform_int_distribution<int> decade(-12, 12);
    for (int n = 0; n < 20000; ++n) {
        // Every bit pattern alike, and values with few digits at common scales,
        // where the rounding to six digits decides most often.
        double const anyBits = fromBits(random());
        double const scaled = mantissa(random) * std::pow(10.0, decade(random));
        double const shortDecimal = std::round(scaled * 1e3) / 1e3;
        for (double const value : {anyBits, scaled, shortDecimal}) {
            ASSERT_EQ(viaWriteNumber(value, leaveDefault), viaStream(value, leaveDefault))
                << std::hexfloat << value;
        }
    }
}

// The six digits come from one scaling of the value by a power of ten where
// that decides them; at and beside a midpoint between two six-digit
// decimals (seven digits ending in 5), where it may not, the exact
// conversion decides. Each midpoint as the nearest double and its
// neighbours, with the six-digit decimals themselves, across the scales
// of the scaling (1e-17 to 1e28) and beyond, and the carries into the
// next power of ten.
TEST(NumberFormat, DefaultStateRoundsAtAndBesideMidpointsAsTheStream)
{
    std::mt19937_64 random(20270103);
    std::uniform_int_distribution<int> sixDigits(100000, 999999);
    std::uniform_int_distribution<int> decade(-25, 35);
    for (int n = 0; n < 4000; ++n) {
        int const m =
            n < 4 ? std::array<int, 4>{999999, 100000, 123456, 999998}[n] : sixDigits(random);
        int const e = n < 4 ? -5 : decade(random) - 6;
        for (std::string const& digits : {std::to_string(m) + "5", std::to_string(m)}) {
            double const nearest = std::strtod((digits + "e" + std::to_string(e)).c_str(), nullptr);
            for (double const value : {nearest, std::nextafter(nearest, 0.0),
                                       std::nextafter(nearest, Limits::infinity()), -nearest}) {
                ASSERT_EQ(viaWriteNumber(value, leaveDefault), viaStream(value, leaveDefault))
                    << std::hexfloat << value << " near " << digits << "e" << e;
            }
        }
    }
}

TEST(NumberFormat, OtherStatesAreLeftToTheStream)
{
    struct Case {
        char const* name;
        StreamSetup setup;
    };
    Case const cases[] = {
        {"precision 3", [](std::ostringstream& os) { os.precision(3); }},
        {"precision 17", [](std::ostringstream& os) { os.precision(17); }},
        {"precision 0", [](std::ostringstream& os) { os.precision(0); }},
        {"fixed", [](std::ostringstream& os) { os << std::fixed; }},
        {"scientific", [](std::ostringstream& os) { os << std::scientific; }},
        {"hexfloat", [](std::ostringstream& os) { os << std::hexfloat; }},
        {"showpos", [](std::ostringstream& os) { os << std::showpos; }},
        {"showpoint", [](std::ostringstream& os) { os << std::showpoint; }},
        {"uppercase", [](std::ostringstream& os) { os << std::uppercase; }},
        {"width 12", [](std::ostringstream& os) { os << std::setw(12); }},
        {"width 12, fill and left",
         [](std::ostringstream& os) { os << std::setw(12) << std::setfill('*') << std::left; }},
        {"width 12, internal",
         [](std::ostringstream& os) { os << std::setw(12) << std::internal; }},
        {"decimal comma",
         [](std::ostringstream& os) {
             os.imbue(std::locale(std::locale::classic(), new DecimalComma));
         }},
    };
    double const values[] = {0.0,
                             -0.0,
                             1.5,
                             -1.0 / 3.0,
                             999999.5,
                             1e-5,
                             123456789.0,
                             Limits::infinity(),
                             Limits::quiet_NaN()};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream probe;
        c.setup(probe);
        EXPECT_FALSE(hasDefaultNumberFormat(probe));
        bool differsFromDefault = false;
        for (double const value : values) {
            SCOPED_TRACE(value);
            std::string const written = viaWriteNumber(value, c.setup);
            EXPECT_EQ(written, viaStream(value, c.setup));
            differsFromDefault = differsFromDefault || written != viaStream(value, leaveDefault);
        }
        // The state must show in the output, or the case proves nothing.
        EXPECT_TRUE(differsFromDefault);
    }
}

TEST(NumberFormat, DefaultStateIsRecognised)
{
    std::ostringstream fresh;
    EXPECT_TRUE(hasDefaultNumberFormat(fresh));

    // A state set and then restored counts as the default again; so does a
    // locale that is the classic one by name.
    std::ostringstream restored;
    restored << std::setprecision(3) << std::fixed << std::showpos;
    restored << std::setprecision(6) << std::defaultfloat << std::noshowpos;
    restored.imbue(std::locale("C"));
    EXPECT_TRUE(hasDefaultNumberFormat(restored));
}

TEST(NumberFormat, WidthIsSpentOnOneNumberAsByTheStream)
{
    auto const sequence = [](bool useWriteNumber) {
        std::ostringstream os;
        os << std::setw(8);
        for (double const value : {1.5, 2.5, 3.5}) {
            if (useWriteNumber) {
                writeNumber(os, value);
            } else {
                os << value;
            }
            os << ";";
        }
        return os.str();
    };
    EXPECT_EQ(sequence(true), "     1.5;2.5;3.5;");
    EXPECT_EQ(sequence(true), sequence(false));
}

TEST(NumberFormat, FailedStreamWritesNothing)
{
    std::ostringstream os;
    os.setstate(std::ios_base::failbit);
    writeNumber(os, 1.5);
    EXPECT_EQ(os.str(), "");
    EXPECT_TRUE(os.fail());
}

}  // namespace

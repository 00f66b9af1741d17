// std::to_chars of a double for the page's build (web/CMakeLists.txt), whose
// standard library, emscripten 3.1.6's libc++ 13, has only the integer
// overloads. The build includes this header first in every file; with a
// standard library that has the floating-point overloads it adds nothing.
//
// Both conversions are those the standard defines through printf in the C
// locale:
//
//   to_chars(first, last, value, chars_format::general, precision) is
//   "%.{precision}g", made by snprintf, exact in emscripten's C library
//   (musl) as in glibc;
//
//   to_chars(first, last, value), the shortest text that reads back as the
//   same double, is the fewest significant digits that read back as value
//   (of those, the nearest to it, a tie to the even digit), written in fixed
//   or scientific notation, whichever has fewer characters (fixed on a
//   tie); fixed notation writes an integer with its exact digits ("%.0f"),
//   which differ from the shortest ones followed by zeros above 2^53.
//
// The shortest digits are the browser's in the page: its
// Number.prototype.toExponential() gives exactly those (the shortest that
// read back, the nearest, a tie to even: the double-conversion library of
// the browsers' JavaScript engines), some ten times faster than a search
// with the C library. Elsewhere, and in the tests, they are found by that
// search: the fewest digits k for which the nearest k-digit decimal
// ("%.{k-1}e") reads back as value (strtod). For a normal number it needs
// at most three conversions: every decimal of at most 15 significant digits
// is the nearest 15-digit decimal, zeros appended, of the double it reads as
// (DBL_DIG is 15); so when the 15-digit decimal reads back as value, its
// digits without the trailing zeros are the shortest, and when it does not,
// neither does any shorter one.
//
// tests/web/floating_to_chars_test.cpp compares both conversions, with the
// search, with the program's standard library, value by value; the page's
// tests compare the page's results, and so the browser's digits, with the
// program's.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <system_error>

namespace lqr::web {

// The nearest decimal of `digits` significant digits to value: its digits,
// without sign or point, and the power of ten of the first.
struct DecimalDigits {
    char digits[24];
    int count;
    int exponent;
};

// The text of "%.{digits - 1}e", split into its digits and its exponent;
// true when it reads back as value.
inline bool nearestDecimal(double const value, int const digits, DecimalDigits& decimal)
{
    char text[48];
    std::snprintf(text, sizeof text, "%.*e", digits - 1, value);
    char const* c = text[0] == '-' ? text + 1 : text;
    decimal.count = 0;
    for (; *c != 'e'; ++c) {
        if (*c != '.') {
            decimal.digits[decimal.count++] = *c;
        }
    }
    decimal.exponent = std::atoi(c + 1);
    return std::strtod(text, nullptr) == value;
}

#ifdef __EMSCRIPTEN__
// The browser's Number.prototype.toExponential() of value > 0, written to
// text (32 bytes), its length returned (web/floating_to_chars.cpp).
extern "C" int aircraft_lqr_shortest_exponential(double value, char* text);

inline DecimalDigits browserShortestDigits(double const value)
{
    char text[32];
    int const size = aircraft_lqr_shortest_exponential(std::fabs(value), text);
    text[size] = '\0';
    DecimalDigits decimal{};
    int i = 0;
    for (; i < size && text[i] != 'e'; ++i) {
        if (text[i] != '.') {
            decimal.digits[decimal.count++] = text[i];
        }
    }
    decimal.exponent = std::atoi(text + i + 1);
    return decimal;
}
#endif

// The shortest decimal digits that read back as the finite, non-zero value,
// found with the C library.
inline DecimalDigits shortestDigits(double const value)
{
    DecimalDigits decimal{};
    if (std::fabs(value) < std::numeric_limits<double>::min()) {
        // A subnormal number has fewer digits of precision than DBL_DIG.
        for (int k = 1; !nearestDecimal(value, k, decimal); ++k) {
        }
        return decimal;
    }
    if (nearestDecimal(value, 15, decimal)) {
        while (decimal.count > 1 && decimal.digits[decimal.count - 1] == '0') {
            --decimal.count;
        }
        return decimal;
    }
    if (!nearestDecimal(value, 16, decimal)) {
        nearestDecimal(value, 17, decimal);
    }
    return decimal;
}

// The text of digits d1 d2 ... dk times 10^(exponent - k + 1), which are
// those of value, in fixed notation, and in scientific notation as printf
// writes it ("1.5e-07").
inline int writeFixed(DecimalDigits const& d, double const value, char* out)
{
    if (d.exponent >= d.count) {
        return std::snprintf(out, 400, "%.0f", std::fabs(value));
    }
    int n = 0;
    if (d.exponent < 0) {
        out[n++] = '0';
        out[n++] = '.';
        for (int i = 0; i < -d.exponent - 1; ++i) {
            out[n++] = '0';
        }
        std::memcpy(out + n, d.digits, static_cast<std::size_t>(d.count));
        return n + d.count;
    }
    for (int i = 0; i < d.count; ++i) {
        if (i == d.exponent + 1) {
            out[n++] = '.';
        }
        out[n++] = d.digits[i];
    }
    return n;
}

inline int writeScientific(DecimalDigits const& d, char* out)
{
    int n = 0;
    out[n++] = d.digits[0];
    if (d.count > 1) {
        out[n++] = '.';
        std::memcpy(out + n, d.digits + 1, static_cast<std::size_t>(d.count - 1));
        n += d.count - 1;
    }
    return n + std::snprintf(out + n, 8, "e%c%02d", d.exponent < 0 ? '-' : '+',
                             d.exponent < 0 ? -d.exponent : d.exponent);
}

// Copies text[0, size) to [first, last), or says that it does not fit.
inline std::to_chars_result copyText(char* const first, char* const last, char const* const text,
                                     std::size_t const size)
{
    if (static_cast<std::size_t>(last - first) < size) {
        return {last, std::errc::value_too_large};
    }
    std::memcpy(first, text, size);
    return {first + size, std::errc{}};
}

inline std::to_chars_result shortestChars(char* const first, char* const last, double const value)
{
    char text[400];
    std::size_t size = 0;
    if (std::signbit(value)) {
        text[size++] = '-';
    }
    if (std::isnan(value) || std::isinf(value) || value == 0) {
        char const* const word = std::isnan(value) ? "nan" : std::isinf(value) ? "inf" : "0";
        std::memcpy(text + size, word, std::strlen(word));
        return copyText(first, last, text, size + std::strlen(word));
    }
#ifdef __EMSCRIPTEN__
    DecimalDigits const digits = browserShortestDigits(value);
#else
    DecimalDigits const digits = shortestDigits(value);
#endif
    char scientific[32];
    int const scientificSize = writeScientific(digits, scientific);
    // A fixed text longer than the scientific one is never taken.
    if (digits.exponent > scientificSize || digits.exponent < -scientificSize) {
        std::memcpy(text + size, scientific, static_cast<std::size_t>(scientificSize));
        return copyText(first, last, text, size + static_cast<std::size_t>(scientificSize));
    }
    int const fixedSize = writeFixed(digits, value, text + size);
    if (fixedSize > scientificSize) {
        std::memcpy(text + size, scientific, static_cast<std::size_t>(scientificSize));
        return copyText(first, last, text, size + static_cast<std::size_t>(scientificSize));
    }
    return copyText(first, last, text, size + static_cast<std::size_t>(fixedSize));
}

inline std::to_chars_result generalChars(char* const first, char* const last, double const value,
                                         int const precision)
{
    char text[400];
    int const size = std::snprintf(text, sizeof text, "%.*g", precision, value);
    return copyText(first, last, text, static_cast<std::size_t>(size));
}

}  // namespace lqr::web

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
namespace std {

inline to_chars_result to_chars(char* const first, char* const last, double const value)
{
    return lqr::web::shortestChars(first, last, value);
}

// Only the general format, the one the program writes.
inline to_chars_result to_chars(char* const first, char* const last, double const value,
                                chars_format const format, int const precision)
{
    if (format != chars_format::general) {
        std::abort();
    }
    return lqr::web::generalChars(first, last, value, precision);
}

}  // namespace std
#endif

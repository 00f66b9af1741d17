// writeNumber(os, value): writes a double exactly as `os << value` would, only
// faster when the stream is in its default numeric state.
//
// The program writes some twenty thousand numbers, and the stream's own double
// output (num_put, a printf-style conversion through a temporary buffer) is the
// largest part of its cost. In the default state (general notation, precision
// 6, no flags beyond the initial skipws | dec, no field width, the classic
// locale) that output is "%.6g" in the C locale, which formatDefaultNumber
// gives character for character: from one exact scaling of the value where
// that decides its six digits, else by std::to_chars in general format with
// precision 6. In every other state
// writeNumber leaves the work to the stream, so the result is always the
// stream's own.
#pragma once

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ios>
#include <locale>
#include <ostream>

namespace lqr {

// True when `os << double` writes "%.6g" of the value in the C locale with no
// padding: the state of a standard stream that nobody has changed.
inline bool hasDefaultNumberFormat(std::ios_base const& os)
{
    return os.flags() == (std::ios_base::skipws | std::ios_base::dec) && os.precision() == 6 &&
           os.width() == 0 && os.getloc() == std::locale::classic();
}

// Room for the longest "%.6g" text, 13 characters as in -1.23457e-308.
inline constexpr std::size_t maxDefaultNumberLength = 16;

namespace number_format_detail {

// 10^0 .. 10^22, each exactly a double.
inline constexpr double powersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// "%.6g" of a value whose six significant digits, without trailing zeros,
// are digits[0 .. count) and whose decimal exponent is exponent (the value
// is d.ddddd times 10^exponent), after its sign.
inline char* writeGeneral(char* out, char const* const digits, int const count, int const exponent)
{
    if (exponent < -4 || exponent >= 6) {
        *out++ = digits[0];
        if (count > 1) {
            *out++ = '.';
            for (int k = 1; k < count; ++k) {
                *out++ = digits[k];
            }
        }
        *out++ = 'e';
        *out++ = exponent < 0 ? '-' : '+';
        int const magnitude = exponent < 0 ? -exponent : exponent;
        *out++ = static_cast<char>('0' + magnitude / 10);
        *out++ = static_cast<char>('0' + magnitude % 10);
        return out;
    }
    if (exponent < 0) {
        *out++ = '0';
        *out++ = '.';
        for (int k = -1; k > exponent; --k) {
            *out++ = '0';
        }
        for (int k = 0; k < count; ++k) {
            *out++ = digits[k];
        }
        return out;
    }
    for (int k = 0; k <= exponent; ++k) {
        *out++ = k < count ? digits[k] : '0';
    }
    if (count > exponent + 1) {
        *out++ = '.';
        for (int k = exponent + 1; k < count; ++k) {
            *out++ = digits[k];
        }
    }
    return out;
}

// The six digits of a positive value m from 1e-17 up to 1e28, and its
// decimal exponent, when one product or quotient by an exact power of ten
// decides them; false where it cannot.
//
// y = m 10^(5 - E), with 10^E <= m < 10^(E + 1), lies in [1e5, 1e6); the
// power is exact, so y is m 10^(5 - E) rounded once, within y 2^-53 of it.
// Its nearest integer is the value's six digits unless a half-integer lies
// between y and the exact product, which can only be when y is within
// y 2^-52 of one: then (and at an exact midpoint, where "%.6g" rounds to
// even) the caller converts exactly.
inline bool sixDigits(double const m, std::int32_t& digits, int& exponent)
{
    // m is normal: 2^(binary - 1) <= m < 2^binary from its exponent bits;
    // e is floor(log10(m)) or one less.
    std::uint64_t bits = 0;
    std::memcpy(&bits, &m, sizeof bits);
    int const binary = static_cast<int>((bits >> 52) & 0x7ff) - 1022;
    int e = static_cast<int>(std::floor((binary - 1) * 0.30102999566398120));
    for (int attempt = 0; attempt < 2; ++attempt) {
        int const shift = 5 - e;
        if (shift < -22 || shift > 22) {
            return false;
        }
        double const y = shift >= 0 ? m * powersOfTen[shift] : m / powersOfTen[-shift];
        if (y >= 1e6) {
            ++e;
            continue;
        }
        if (y < 1e5) {
            --e;
            continue;
        }
        double const below = std::floor(y);
        if (std::fabs(y - (below + 0.5)) <= y * 0x1p-52) {
            return false;
        }
        digits = static_cast<std::int32_t>(y - below < 0.5 ? below : below + 1.0);
        exponent = e;
        if (digits == 1000000) {
            digits = 100000;
            ++exponent;
        }
        return true;
    }
    return false;
}

}  // namespace number_format_detail

// Writes the characters of `os << value` for a stream in the default state
// at first, which must have room for maxDefaultNumberLength characters, and
// returns the end of the text: the six digits from one exact scaling where
// that decides them (number_format_detail::sixDigits, for normal magnitudes
// from 1e-17 to 1e28, all but about one in a billion of them), else
// std::to_chars in general format with precision 6, the exact conversion,
// which gives "%.6g" character for character.
inline char* formatDefaultNumber(char* first, double const value)
{
    char* const last = first + maxDefaultNumberLength;
    double const magnitude = std::fabs(value);
    std::int32_t six = 0;
    int exponent = 0;
    if (!(magnitude >= 1e-17 && magnitude < 1e28) ||
        !number_format_detail::sixDigits(magnitude, six, exponent)) {
        return std::to_chars(first, last, value, std::chars_format::general, 6).ptr;
    }
    char* out = first;
    if (std::signbit(value)) {
        *out++ = '-';
    }
    char digits[6];
    for (int k = 5; k >= 0; --k) {
        digits[k] = static_cast<char>('0' + six % 10);
        six /= 10;
    }
    int count = 6;
    while (count > 1 && digits[count - 1] == '0') {
        --count;
    }
    return number_format_detail::writeGeneral(out, digits, count, exponent);
}

inline std::ostream& writeNumber(std::ostream& os, double const value)
{
    if (!hasDefaultNumberFormat(os)) {
        return os << value;
    }
    char text[maxDefaultNumberLength];
    return os.write(text, formatDefaultNumber(text, value) - text);
}

}  // namespace lqr

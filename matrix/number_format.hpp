// writeNumber(os, value): writes a double exactly as `os << value` would, only
// faster when the stream is in its default numeric state.
//
// The program writes some twenty thousand numbers, and the stream's own double
// output (num_put, a printf-style conversion through a temporary buffer) is the
// largest part of its cost. In the default state (general notation, precision
// 6, no flags beyond the initial skipws | dec, no field width, the classic
// locale) that output is "%.6g" in the C locale, which std::to_chars in general
// format with precision 6 gives character for character. In every other state
// writeNumber leaves the work to the stream, so the result is always the
// stream's own.
#pragma once

#include <charconv>
#include <cstddef>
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

// Writes the characters of `os << value` for a stream in the default state
// at first, which must have room for maxDefaultNumberLength characters, and
// returns the end of the text.
inline char* formatDefaultNumber(char* first, double const value)
{
    char* const last = first + maxDefaultNumberLength;
    return std::to_chars(first, last, value, std::chars_format::general, 6).ptr;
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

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

inline std::ostream& writeNumber(std::ostream& os, double const value)
{
    if (!hasDefaultNumberFormat(os)) {
        return os << value;
    }
    // The longest "%.6g" text is 13 characters, as in -1.23457e-308.
    char text[24];
    auto const result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    return os.write(text, result.ptr - text);
}

}  // namespace lqr

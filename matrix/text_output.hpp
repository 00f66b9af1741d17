// The matrix text format:
//
//   {
//   {1,2},
//   {3,4}
//   }
//
// an opening brace, each row in braces on its own line with its elements
// separated by "," and rows separated by ",", then a closing brace on its own
// line with no line end after it. Every line end is std::endl (newline and
// flush). Elements are written as the stream's own output writes them, in
// whatever format the stream is in (through writeNumber, which is faster in the
// default format); a complex element is written as "re + imi".
#pragma once

#include <cstdint>
#include <ostream>
#include <type_traits>

#include "matrix/matrix_core.hpp"
#include "matrix/number_format.hpp"

namespace lqr {

template <typename T>
std::ostream& operator<<(std::ostream& os, Matrix<T> const& m)
{
    if (!m.hasStorage()) {
        return os;
    }
    os << "{";
    for (std::uint32_t i = 0; i < m.rowCount(); ++i) {
        os << (i == 0 ? "" : ",") << std::endl << "{";
        for (std::uint32_t j = 0; j < m.columnCount(); ++j) {
            os << (j == 0 ? "" : ",");
            T const& element = m(static_cast<int>(i), static_cast<int>(j));
            if constexpr (std::is_same_v<T, double>) {
                writeNumber(os, element);
            } else {
                os << element;
            }
        }
        os << "}";
    }
    os << std::endl << "}";
    return os;
}

}  // namespace lqr

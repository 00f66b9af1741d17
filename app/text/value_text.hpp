// The texts of values in the app's messages and outputs: numbers, counts,
// shapes, indexed names and lists of keys.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "matrix/matrix.hpp"
#include "matrix/shape_text.hpp"

namespace lqr::app {

// The shortest decimal that reads back as the same double (std::to_chars),
// as a user would have typed it: 0.01, 1e-06, 30.
std::string shortestDecimal(double value);
void appendShortestDecimal(std::string& out, double value);

// Six significant digits (the stream's default), for figures the program
// has computed.
std::string sixDigits(double value);

// "1 row", "3 rows".
std::string counted(std::size_t count, char const* singular, char const* plural);

// "name[i]".
std::string indexed(std::string const& name, std::size_t i);

// A list of keys for a message: "A, B or C".
std::string alternatives(std::span<std::string_view const> keys);

// The text with every line feed and carriage return made a space: a message
// is one line, whatever a library's description holds.
std::string oneLine(std::string text);

}  // namespace lqr::app

// The size of a design file's TOML document, counted in its text before the
// document is built: toml++ keeps every number, string, array and key as a
// node of its own (some 80 bytes each), so a 16 MiB file of "0," would
// take 650 MB before the reader could refuse it for its shapes.
//
// The count is a lexical upper bound of the nodes: outside comments and
// strings, every "," and "=", two for every "[" and "{" (the array and its
// first element), and every "." of a key (a dotted key or table name makes a
// table per part). A file within the limits (app/design_file/design_problem.hpp)
// holds at most 13 matrices of 256 x 256 (A, B, C, D, Q or Qy, R, N, Qi, the
// estimator's measured, G, Qn, Rn and Nn), about 860,000 of them with the
// vectors and keys; maxDocumentNodes leaves a fifth more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace lqr::app {

inline constexpr std::size_t maxDocumentNodes = std::size_t{1} << 20;

// Where in text (1-based line and column, in code points) the count passes
// limit; nothing when it does not.
struct TextPosition {
    std::uint32_t line;
    std::uint32_t column;
};
std::optional<TextPosition> whereNodesExceed(std::string_view text, std::size_t limit);

}  // namespace lqr::app

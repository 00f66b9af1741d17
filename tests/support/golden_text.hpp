// Byte-for-byte comparison of a written text (a report, a file, an output)
// with the one expected: the text cut into lines, and a check that names the
// first line that differs in a summary of bounded size.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/files.hpp"

namespace lqr::test {

// The text cut at every separator; a text that ends with one ends with an
// empty piece.
inline std::vector<std::string> piecesOf(std::string const& text, char const separator)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (std::size_t end = text.find(separator); end != std::string::npos;
         end = text.find(separator, start)) {
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

// The text cut at every line feed.
inline std::vector<std::string> linesOf(std::string const& text)
{
    return piecesOf(text, '\n');
}

// At most limit bytes of text for a failure message, and how much was left
// out: an output that is wrong may be megabytes long.
inline std::string excerpt(std::string const& text, std::size_t const limit = 400)
{
    if (text.size() <= limit) {
        return text;
    }
    std::string cut = text.substr(0, limit);
    cut.append("... (").append(std::to_string(text.size() - limit)).append(" more bytes)");
    return cut;
}

// Success when actual equals expected byte for byte; otherwise the first
// differing line (1-based) with both versions of it, each cut to an excerpt,
// and the sizes of both texts: a bounded summary however large they are.
inline testing::AssertionResult sameText(std::string const& expected, std::string const& actual)
{
    if (expected == actual) {
        return testing::AssertionSuccess();
    }
    std::vector<std::string> const want = linesOf(expected);
    std::vector<std::string> const got = linesOf(actual);
    std::size_t i = 0;
    while (i < want.size() && i < got.size() && want[i] == got[i]) {
        ++i;
    }
    auto lineAt = [i](std::vector<std::string> const& lines) {
        if (i >= lines.size()) {
            return std::string("(past the end)");
        }
        std::string quoted = "\"";
        quoted.append(excerpt(lines[i])).append("\"");
        return quoted;
    };
    return testing::AssertionFailure()
           << "texts differ first in line " << i + 1 << " (" << want.size() - 1 << " line feeds, "
           << expected.size() << " bytes expected; " << got.size() - 1 << " line feeds, "
           << actual.size() << " bytes written)\n  expected: " << lineAt(want)
           << "\n  actual:   " << lineAt(got);
}

}  // namespace lqr::test

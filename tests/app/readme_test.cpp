// The README's first design file, run as a newcomer would run it: the
// report has the line count the README gives, and every text block the
// README quotes from it stands in the report as written.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/golden_text.hpp"
#include "support/program_run.hpp"

namespace {

// The fenced block of the language after the heading's first line that
// holds marker, from its text on; empty when there is none.
std::string blockAfter(std::string const& text, std::string const& marker,
                       std::string const& language, std::size_t& from)
{
    std::size_t const at = text.find(marker, from);
    if (at == std::string::npos) {
        return "";
    }
    std::string const fence = "```" + language + "\n";
    std::size_t const start = text.find(fence, at);
    std::size_t const end = text.find("```\n", start + fence.size());
    if (start == std::string::npos || end == std::string::npos) {
        return "";
    }
    from = end;
    return text.substr(start + fence.size(), end - start - fence.size());
}

TEST(Readme, FirstDesignFileGivesTheReportTheReadmeQuotes)
{
    std::string const readme =
        lqr::test::fileBytes(std::string(AIRCRAFT_LQR_TEST_SOURCES) + "/../README.md");
    std::size_t from = readme.find("## Your first plant");
    ASSERT_NE(from, std::string::npos);
    std::string const file = blockAfter(readme, "Save this one as `mass.toml`", "toml", from);
    ASSERT_FALSE(file.empty());
    lqr::test::ProgramResult const run =
        lqr::test::runProgram(AIRCRAFT_LQR_EXECUTABLE, {"-"}, file);
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> const report = lqr::test::linesOf(run.out);

    // "The report (1,027 lines, ...": the count with its thousands comma.
    std::size_t const count = readme.find("The report (", from);
    ASSERT_NE(count, std::string::npos);
    std::string digits;
    for (std::size_t i = count + 12; i < readme.size() && readme[i] != ' '; ++i) {
        if (readme[i] != ',') {
            digits += readme[i];
        }
    }
    EXPECT_EQ(std::to_string(report.size() - 1), digits);  // the last piece is empty

    // Each quoted block's lines, in order, somewhere in the report.
    int blocks = 0;
    for (std::string block = blockAfter(readme, "```text", "text", from); !block.empty();
         block = blockAfter(readme, "```text", "text", from)) {
        std::vector<std::string> lines = lqr::test::linesOf(block);
        lines.pop_back();
        auto const found = std::search(report.begin(), report.end(), lines.begin(), lines.end());
        EXPECT_NE(found, report.end()) << block;
        ++blocks;
        if (readme.find("`--format json`", from) < readme.find("```text", from)) {
            break;
        }
    }
    EXPECT_EQ(blocks, 2);
    // The first line of the response, quoted in the prose.
    std::size_t const first = readme.find("starting with\n`");
    ASSERT_NE(first, std::string::npos);
    std::string const line = readme.substr(first + 15, readme.find('`', first + 15) - (first + 15));
    EXPECT_NE(std::find(report.begin(), report.end(), line), report.end()) << line;
}

}  // namespace

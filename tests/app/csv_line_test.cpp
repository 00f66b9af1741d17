// CsvLine against the same line written piece by piece with <<: equal text in
// the default state and in other states, for short lines and for lines longer
// than the gathering buffer, and the text of a line cut short by an exception.
#include <iomanip>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/text/csv_line.hpp"

namespace {

using lqr::CsvLine;

using StreamSetup = void (*)(std::ostringstream&);

std::string viaCsvLine(std::vector<double> const& values, StreamSetup setup)
{
    std::ostringstream os;
    setup(os);
    CsvLine line(os);
    for (double const value : values) {
        line.add(value);
    }
    line.end();
    return os.str();
}

std::string viaStream(std::vector<double> const& values, StreamSetup setup)
{
    std::ostringstream os;
    setup(os);
    for (std::size_t k = 0; k < values.size(); ++k) {
        if (k > 0) {
            os << ",";
        }
        os << values[k];
    }
    os << std::endl;
    return os.str();
}

TEST(CsvLine, WritesWhatPieceByPieceOutputWrites)
{
    std::vector<double> const dataLine = {0.01,        -0.0141513, 0.0170449,  -0.00999925,
                                          -0.00134935, -0.9969,    -0.00999925};
    std::vector<double> longLine;
    for (int k = 0; k < 40; ++k) {
        longLine.push_back(-1.0 / (3.0 + k) * (k % 2 == 0 ? 1e-7 : 1e7));
    }
    std::vector<double> const edgeValues = {-0.0, std::numeric_limits<double>::infinity(),
                                            std::numeric_limits<double>::quiet_NaN(), 999999.5,
                                            1e-5};

    struct State {
        char const* name;
        StreamSetup setup;
    };
    State const states[] = {
        {"default", [](std::ostringstream&) {}},
        {"precision 10", [](std::ostringstream& os) { os.precision(10); }},
        {"scientific", [](std::ostringstream& os) { os << std::scientific; }},
        // The width pads the first number only.
        {"width 12", [](std::ostringstream& os) { os << std::setw(12); }},
    };
    std::vector<double> const* const lines[] = {&dataLine, &longLine, &edgeValues};
    for (State const& state : states) {
        SCOPED_TRACE(state.name);
        for (std::vector<double> const* values : lines) {
            EXPECT_EQ(viaCsvLine(*values, state.setup), viaStream(*values, state.setup));
        }
    }
    EXPECT_EQ(viaCsvLine({}, [](std::ostringstream&) {}), "\n");
    EXPECT_EQ(viaCsvLine({1.5, 2.0}, [](std::ostringstream&) {}), "1.5,2\n");
}

TEST(CsvLine, LineCutShortByAnExceptionKeepsItsText)
{
    std::ostringstream os;
    try {
        CsvLine line(os);
        line.add(1.5);
        line.add(-2.25);
        throw std::runtime_error("cut short");
    } catch (std::runtime_error const&) {
    }
    EXPECT_EQ(os.str(), "1.5,-2.25");
}

TEST(CsvLine, LinesFollowEachOtherOnOneStream)
{
    std::ostringstream os;
    for (double const t : {0.01, 0.02}) {
        CsvLine line(os);
        line.add(t);
        line.add(-t);
        line.end();
    }
    EXPECT_EQ(os.str(), "0.01,-0.01\n0.02,-0.02\n");
}

}  // namespace

#include <ostream>
#include <sstream>
#include <string>

#include "app/reports/reports.hpp"
#include "app/text/value_text.hpp"

namespace lqr::app {

std::vector<std::string const*> columnNames(Names const& names)
{
    std::vector<std::string const*> all;
    for (auto const* group :
         {&names.states, &names.estimates, &names.inputs, &names.outputs, &names.extraColumns}) {
        for (std::string const& name : *group) {
            all.push_back(&name);
        }
    }
    return all;
}

std::string responseHeader(Names const& names)
{
    std::string header = "time";
    for (std::string const* name : columnNames(names)) {
        header += ",";
        header += *name;
    }
    return header;
}

void writeCsvReport(std::ostream& os, DesignResult const& result)
{
    // Gathered in pieces of 64 kB, so that the text is never whole in memory.
    constexpr std::size_t pieceSize = std::size_t{1} << 16;
    ClosedLoopResponse const& response = result.response;
    std::string piece = responseHeader(result.problem.names) + "\n";
    for (std::size_t s = 0; s < response.sampleCount(); ++s) {
        for (std::size_t c = 0; c < response.columnCount(); ++c) {
            if (c > 0) {
                piece += ',';
            }
            app::appendShortestDecimal(piece, response.value(s, c));
        }
        piece += '\n';
        if (piece.size() >= pieceSize) {
            os.write(piece.data(), static_cast<std::streamsize>(piece.size()));
            piece.clear();
        }
    }
    os.write(piece.data(), static_cast<std::streamsize>(piece.size()));
}

std::string csvReport(DesignResult const& result)
{
    std::ostringstream os;
    writeCsvReport(os, result);
    return os.str();
}

}  // namespace lqr::app

// report_floor: the least that a run of aircraft_lqr costs as a process. It
// writes the program's report, byte for byte, to standard output with the
// same flush at the end of every line (std::endl) and computes nothing.
//
// The report's bytes are compiled in (generated from tests/data/report.txt at
// build time), so the floor reads nothing that the program does not read.
// scripts/perf/measure.sh times the program against it.
#include <cstddef>
#include <iostream>
#include <string_view>

namespace lqr::bench {
extern char const reportBytes[];
extern std::size_t const reportBytes_size;
}  // namespace lqr::bench

int main()
{
    std::string_view rest(lqr::bench::reportBytes, lqr::bench::reportBytes_size);
    while (!rest.empty()) {
        std::size_t const lineEnd = rest.find('\n');
        if (lineEnd == std::string_view::npos) {
            std::cout.write(rest.data(), static_cast<std::streamsize>(rest.size()));
            break;
        }
        std::cout.write(rest.data(), static_cast<std::streamsize>(lineEnd)) << std::endl;
        rest.remove_prefix(lineEnd + 1);
    }
    return 0;
}

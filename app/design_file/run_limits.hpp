// The limits of a design file's closed-loop run: the response's numbers are
// kept in memory until they are written (nothing is written before the run
// has succeeded; the reports then stream them, app/reports/reports.hpp), so their
// size and the run's time are bounded before it starts. The
// [simulation] table checks them where step and duration are read
// (app/design_file/schema.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace lqr::app {

// The most steps of a run: a million steps of a small plant take about two
// seconds.
inline constexpr std::size_t maxSteps = 1'000'000;
// The most numbers of a response, steps times (1 + n + m + p): 80 MB as
// doubles, the program's peak memory (scripts/perf/output_memory.sh), for
// up to some 270 MB of JSON.
inline constexpr std::size_t maxResponseNumbers = 10'000'000;
// The most products of a run, steps times n (n + m + p): a step forms A x and
// B u four times, -F x and C x once, each product some 15 ns here, so the
// limit keeps a run of a large plant to about three seconds, where the step
// limit alone would let a 128-state run take minutes.
inline constexpr std::size_t maxRunProducts = 200'000'000;

struct RunSize {
    // The samples of the run, counted as the run counts them, but no further
    // than maxSteps + 1.
    std::size_t samples = 0;
    // Why the run is beyond a limit, with its figures; empty when it is not.
    std::string excess;
};

// The size of a run of step and duration (step < duration, both positive)
// for a plant of n states, m inputs and p outputs.
RunSize runSize(double step, double duration, std::uint32_t n, std::uint32_t m, std::uint32_t p);

}  // namespace lqr::app

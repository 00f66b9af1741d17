// The analysis on the machine's cores: independent pieces of work (the
// inputs' margins, the frequencies of a grid, the modes of the open and the
// closed loop) run on a pool of threads.
//
//   parallelFor(count, body)      body(0) .. body(count - 1), in any order and
//                                 on any thread; returns when all are done
//                                 (the pool's threads start at the first that
//                                 is worth them, with every signal blocked)
//   setAnalysisThreads(n)         n threads (1: no other thread; 0: the
//                                 default), before an analysis, not during one
//   analysisThreads()             the number in force
//
// The default is the environment variable AIRCRAFT_LQR_THREADS when it holds
// a whole number from 1 to 1024, else the machine's hardware threads. Each
// body writes its own results (its index's slot) and reads shared data
// only, so every result has the same bits whatever the number of threads:
// nothing is summed across threads. A parallelFor inside a body shares the
// same pool, and its work goes first: the newest batch is at the front of
// the queue, a thread takes the work offered from inside bodies (deeper
// work) between two indices of its own, and a caller, while it waits for
// the others, helps with deeper work only. The first exception of the
// lowest index is thrown again once every body has ended.
#pragma once

#include <cstddef>
#include <functional>

namespace lqr {

// worthThreads false runs the bodies on the calling thread, in order: for
// pieces too small to be worth a thread's wake-up.
void parallelFor(std::size_t count, std::function<void(std::size_t)> const& body,
                 bool worthThreads = true);

// Loops of fewer states are analysed on one thread: each piece of their
// analysis costs less than waking a thread.
inline constexpr unsigned parallelOrder = 24;

void setAnalysisThreads(unsigned threads);

unsigned analysisThreads();

}  // namespace lqr

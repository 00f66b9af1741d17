// The analysis on several threads: every index of a parallelFor runs once,
// nested ones included, an exception comes back to the caller, and the
// margins, the return difference and the sampled loops have the same bits on
// one thread as on many.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "analysis/margins.hpp"
#include "analysis/parallel.hpp"
#include "app/design_file/design_file.hpp"
#include "app/pipeline/design_analysis.hpp"
#include "design/regulator.hpp"
#include "matrix/matrix.hpp"
#include "support/files.hpp"
#include "support/program_run.hpp"
#include "support/random_matrices.hpp"

namespace {

using lqr::Matrix;

// Restores the default number of threads when a test ends.
class Threads : public ::testing::Test {
protected:
    // Zero drops the count a test asked for and goes back to the default. TearDown also runs when
    // an ASSERT leaves the body early, so no test hands its thread count to the next one in the
    // process.
    void TearDown() override { lqr::setAnalysisThreads(0); }
};

// Each body adds one to a counter of its own index, so a count of 0 shows an index left out and a
// count of 2 an index run twice.
TEST_F(Threads, EveryIndexRunsOnceNestedOrNot)
{
    for (unsigned const threads : {1u, 3u, 8u}) {
        lqr::setAnalysisThreads(threads);
        EXPECT_EQ(lqr::analysisThreads(), threads);
        // The counters are atomic so that two threads running the same index by mistake would
        // still count 2. They start at zero, and the vector gets its full size here because
        // atomics can be neither copied nor moved.
        std::vector<std::atomic<int>> runs(40 * 25);
        lqr::parallelFor(40, [&](std::size_t const i) {
            // Each pair (i, j) has its own slot: i = 2, j = 3 gives 53, and the last pair, 39 and
            // 24, gives 999.
            lqr::parallelFor(25, [&](std::size_t const j) { runs[i * 25 + j].fetch_add(1); });
        });
        for (std::atomic<int> const& r : runs) {
            EXPECT_EQ(r.load(), 1) << threads << " threads";
        }
        // Three deep, the deeper work taken first by threads between their
        // own indices and by callers that wait.
        std::vector<std::atomic<int>> deep(9 * 7 * 5);
        // The slots are numbered in the same way one level deeper: i = 8, j = 6, k = 4 gives (56 +
        // 6) * 5 + 4 = 314, the last of 315.
        lqr::parallelFor(9, [&](std::size_t const i) {
            lqr::parallelFor(7, [&](std::size_t const j) {
                lqr::parallelFor(
                    5, [&](std::size_t const k) { deep[(i * 7 + j) * 5 + k].fetch_add(1); });
            });
        });
        for (std::atomic<int> const& r : deep) {
            EXPECT_EQ(r.load(), 1) << threads << " threads, three deep";
        }
    }
}

// AIRCRAFT_LQR_THREADS sets the default; a value that is not a whole number
// from 1 to 1024 leaves the machine's.
TEST_F(Threads, TheEnvironmentSetsTheDefault)
{
    // hardware_concurrency may return 0 when the count is not known; at least one thread is
    // expected then.
    unsigned const hardware = std::max(1u, std::thread::hardware_concurrency());
    for (auto const& [text, expected] :
         {std::pair{"3", 3u}, std::pair{"1", 1u}, std::pair{"0", hardware},
          std::pair{"2x", hardware}, std::pair{"5000", hardware}}) {
        ::setenv("AIRCRAFT_LQR_THREADS", text, 1);
        // The variable is set before the default is asked for again, so each round sees its own
        // text. "2x" tests that digits followed by other text are refused as a whole, not read as
        // 2.
        lqr::setAnalysisThreads(0);
        EXPECT_EQ(lqr::analysisThreads(), expected) << text;
    }
    ::unsetenv("AIRCRAFT_LQR_THREADS");
    lqr::setAnalysisThreads(0);
    EXPECT_EQ(lqr::analysisThreads(), hardware);
}

// The pool's threads block every signal, so that a signal sent to the
// process is handled by the program's own thread (as the output target's
// handler expects): Linux's /proc/self/task/<id>/status gives each thread's
// blocked set, SigBlk, in hexadecimal.
TEST_F(Threads, TheWorkersBlockTheSignals)
{
    // Four threads are the caller and three workers. No parallelFor runs in this test, so it
    // relies on the workers existing once the count has been set and read.
    lqr::setAnalysisThreads(4);
    ASSERT_EQ(lqr::analysisThreads(), 4u);
    std::string const self = std::to_string(::getpid());
    int workers = 0;
    for (auto const& task : std::filesystem::directory_iterator("/proc/self/task")) {
        // On Linux the main thread's task id equals the process id, so this leaves out the thread
        // that is not the pool's.
        if (task.path().filename() == self) {
            continue;
        }
        std::ifstream status(task.path() / "status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("SigBlk:", 0) == 0) {
                // The seven characters of "SigBlk:" are cut off; stoull skips the white space
                // before the digits.
                unsigned long long const blocked = std::stoull(line.substr(7), nullptr, 16);
                for (int const signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ}) {
                    // Signal number s is bit s - 1 of the mask: SIGINT, 2, is 0x2 and SIGTERM, 15,
                    // is 0x4000.
                    EXPECT_NE(blocked & (1ULL << (signal - 1)), 0u) << "signal " << signal;
                }
                ++workers;
            }
        }
    }
    EXPECT_EQ(workers, 3);
}

// Ten of the hundred bodies throw, at 7, 17 and so on to 97. Which of them throws first varies
// with the scheduling, but the exception passed on must be that of index 7 each time.
TEST_F(Threads, TheLowestIndexsExceptionReachesTheCaller)
{
    lqr::setAnalysisThreads(4);
    std::atomic<int> ran{0};
    try {
        lqr::parallelFor(100, [&](std::size_t const i) {
            ran.fetch_add(1);
            if (i % 10 == 7) {
                throw std::runtime_error("index " + std::to_string(i));
            }
        });
        ADD_FAILURE() << "no exception";
    } catch (std::runtime_error const& e) {
        EXPECT_EQ(std::string(e.what()), "index 7");
    }
    // A throw cancels none of the other indices. The body holds ran by reference, so no body may
    // still be running once parallelFor has thrown.
    EXPECT_EQ(ran.load(), 100) << "every body ends before the exception is passed on";
}

// Bit patterns, so that NaN equals NaN.
std::uint64_t bitsOf(double const x)
{
    // Comparing bits also tells 0.0 from -0.0, which == takes as equal.
    return std::bit_cast<std::uint64_t>(x);
}

void expectSameBits(std::vector<lqr::Complex<double>> const& a,
                    std::vector<lqr::Complex<double>> const& b)
{
    // A fatal failure leaves only this helper, before an index can pass the end of the shorter
    // list; the calling test goes on.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t k = 0; k < a.size(); ++k) {
        EXPECT_EQ(bitsOf(a[k].re), bitsOf(b[k].re)) << k;
        EXPECT_EQ(bitsOf(a[k].im), bitsOf(b[k].im)) << k;
    }
}

void expectSameBits(lqr::app::DesignAnalysis const& a, lqr::app::DesignAnalysis const& b)
{
    // Both margins must be present before they are dereferenced below.
    ASSERT_TRUE(a.margins && b.margins);
    ASSERT_EQ(a.margins->inputs.size(), b.margins->inputs.size());
    for (std::size_t i = 0; i < a.margins->inputs.size(); ++i) {
        lqr::InputMargins const& x = a.margins->inputs[i];
        lqr::InputMargins const& y = b.margins->inputs[i];
        for (auto const& [p, q] : {std::pair{x.gainMarginLowerDb, y.gainMarginLowerDb},
                                   std::pair{x.gainMarginUpperDb, y.gainMarginUpperDb},
                                   std::pair{x.lowerGainFrequency, y.lowerGainFrequency},
                                   std::pair{x.upperGainFrequency, y.upperGainFrequency},
                                   std::pair{x.phaseMarginDeg, y.phaseMarginDeg},
                                   std::pair{x.crossoverFrequency, y.crossoverFrequency},
                                   std::pair{x.delayMargin, y.delayMargin}}) {
            EXPECT_EQ(bitsOf(p), bitsOf(q)) << "input " << i;
        }
        // These lists are compared with ==, not by bits, so a NaN among the gain crossovers would
        // count as a difference.
        EXPECT_EQ(x.gainCrossovers, y.gainCrossovers);
        EXPECT_EQ(x.phaseCrossovers, y.phaseCrossovers);
        // The responses and the zeros are indexed by input, in the same order as the margins.
        expectSameBits(a.loopResponses[i].value, b.loopResponses[i].value);
        EXPECT_EQ(a.loopResponses[i].frequency, b.loopResponses[i].frequency);
        expectSameBits(a.loopZeros[i], b.loopZeros[i]);
    }
    EXPECT_EQ(bitsOf(a.margins->minReturnDifference), bitsOf(b.margins->minReturnDifference));
    EXPECT_EQ(bitsOf(a.margins->minReturnDifferenceFrequency),
              bitsOf(b.margins->minReturnDifferenceFrequency));
    ASSERT_EQ(a.closedLoop.size(), b.closedLoop.size());
    // Poles are compared place by place, so their order must not depend on the threads either.
    for (std::size_t k = 0; k < a.closedLoop.size(); ++k) {
        EXPECT_EQ(bitsOf(a.closedLoop[k].pole.re), bitsOf(b.closedLoop[k].pole.re));
        EXPECT_EQ(bitsOf(a.closedLoop[k].pole.im), bitsOf(b.closedLoop[k].pole.im));
    }
}

// The analysis of a design (margins, return difference, modes, the loops'
// samples and zeros) on 1, 2 and 8 threads: a random plant of 40 states and 10
// inputs, and the quadrotor's four inputs.
TEST_F(Threads, TheAnalysisHasTheSameBitsOnOneThreadAsOnMany)
{
    // The eigenvalues of a random matrix grow roughly as the square root of its order; the factor
    // keeps the plant's poles of moderate size.
    Matrix<double> const A =
        lqr::scaled(lqr::test::randomMatrix(40, 40, 811), 1.0 / std::sqrt(40.0));
    Matrix<double> const B = lqr::test::randomMatrix(40, 10, 812);
    // The gain is computed once, before any thread count is set, so the runs compared below differ
    // in the analysis alone.
    Matrix<double> const F =
        lqr::designRegulator(A, B, lqr::identityMatrix(40), lqr::identityMatrix(10)).F;
    lqr::app::DesignProblem const quadrotor =
        lqr::app::readDesignFile(std::string(AIRCRAFT_LQR_EXAMPLES) + "/quadrotor_hover.toml");
    Matrix<double> const Fq =
        lqr::designRegulator(quadrotor.A, quadrotor.B, quadrotor.Q, quadrotor.R).F;
    for (auto const& [a, b, f] : {std::tuple{A, B, F}, std::tuple{quadrotor.A, quadrotor.B, Fq}}) {
        lqr::StateSpace const L = lqr::stateFeedbackLoop(a, b, f);
        lqr::setAnalysisThreads(1);
        // The result on one thread is the reference for this plant; the loop below analyses the
        // same L again on 2 and on 8 threads.
        lqr::app::DesignAnalysis const serial = lqr::app::analyseLoop(lqr::app::analysedLoopOf(L));
        for (unsigned const threads : {2u, 8u}) {
            lqr::setAnalysisThreads(threads);
            expectSameBits(lqr::app::analyseLoop(lqr::app::analysedLoopOf(L)), serial);
        }
    }
}

// The program's JSON for a plant of 32 states and 8 inputs, with
// AIRCRAFT_LQR_THREADS = 1 and = 6: the same bytes.
TEST_F(Threads, TheProgramWritesTheSameBytesWhateverItsThreads)
{
    unsigned const n = 32, m = 8;
    Matrix<double> const A = lqr::scaled(lqr::test::randomMatrix(n, n, 901), 1.0 / std::sqrt(32.0));
    Matrix<double> const B = lqr::test::randomMatrix(n, m, 902);
    // Writes a matrix as nested arrays, the identity of order 2 as [[1, 0], [0, 1]]. Seventeen
    // significant digits bring every double back exactly when read.
    auto const rows = [](Matrix<double> const& M) {
        std::ostringstream text;
        text.precision(17);
        text << "[";
        for (unsigned i = 0; i < M.rowCount(); ++i) {
            text << (i > 0 ? ", [" : "[");
            for (unsigned j = 0; j < M.columnCount(); ++j) {
                text << (j > 0 ? ", " : "") << M(static_cast<int>(i), static_cast<int>(j));
            }
            text << "]";
        }
        return text.str() + "]";
    };
    std::string const folder = lqr::test::newTemporaryFolder("threads");
    std::string const plant = folder + "/plant.toml";
    {
        // The stream closes at the end of this block, so the whole file is written before the
        // program reads it.
        std::ofstream file(plant);
        file << "[plant]\nA = " << rows(A) << "\nB = " << rows(B)
             << "\nC = " << rows(lqr::identityMatrix(n))
             << "\n[weights]\nQ = " << rows(lqr::identityMatrix(n))
             << "\nR = " << rows(lqr::identityMatrix(m)) << "\n[simulation]\nx0 = [";
        for (unsigned i = 0; i < n; ++i) {
            file << (i > 0 ? ", 1" : "1");
        }
        file << "]\nstep = 0.01\nduration = 1.0\n";
    }
    // The threads by the environment and by the option, which wins.
    std::vector<std::vector<std::string>> const runs = {
        {"AIRCRAFT_LQR_THREADS=1", AIRCRAFT_LQR_EXECUTABLE, "--format", "json", plant},
        {"AIRCRAFT_LQR_THREADS=6", AIRCRAFT_LQR_EXECUTABLE, "--format", "json", plant},
        {"AIRCRAFT_LQR_THREADS=1", AIRCRAFT_LQR_EXECUTABLE, "--threads", "5", "--format", "json",
         plant},
    };
    std::vector<std::string> outputs;
    for (std::vector<std::string> const& run : runs) {
        // env takes the leading NAME=value as a setting for the program it starts, so this
        // process's own environment stays as it is.
        lqr::test::ProgramResult const r = lqr::test::runProgram("/usr/bin/env", run);
        EXPECT_EQ(r.status, 0) << r.err;
        outputs.push_back(r.out);
    }
    // As an option 0 is an error, unlike 0 in the environment variable, which falls back to the
    // default. This run needs the plant file too, so the folder is removed only after it.
    lqr::test::ProgramResult const none =
        lqr::test::runProgram(AIRCRAFT_LQR_EXECUTABLE, {"--threads", "0", plant});
    lqr::test::removeFolder(folder);
    // Without a least size, three empty outputs would pass as equal.
    EXPECT_GT(outputs[0].size(), 10000u);
    EXPECT_EQ(outputs[0], outputs[1]);
    EXPECT_EQ(outputs[0], outputs[2]);
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.err.rfind("aircraft_lqr: --threads: ", 0), 0u) << none.err;
}

}  // namespace

#include "analysis/parallel.hpp"

#include <signal.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lqr {

namespace {

unsigned defaultThreads()
{
    if (char const* const text = std::getenv("AIRCRAFT_LQR_THREADS")) {
        char* end = nullptr;
        long const value = std::strtol(text, &end, 10);
        if (end != text && *end == '\0' && value >= 1 && value <= 1024) {
            return static_cast<unsigned>(value);
        }
    }
#ifdef __EMSCRIPTEN__
    // The page's module is built without threads: its analysis runs on the
    // page's worker alone.
    return 1;
#else
    unsigned const hardware = std::thread::hardware_concurrency();
    return hardware > 0 ? hardware : 1;
#endif
}

class Pool;

// How deep in parallelFor bodies this thread is: 0 outside any, 1 in the body
// of a parallelFor called from outside any, and so on.
thread_local unsigned nesting = 0;

// The indices of one parallelFor, taken one at a time by whoever runs it.
struct Batch {
    std::function<void(std::size_t)> const* body = nullptr;
    std::size_t count = 0;
    unsigned depth = 0;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> finished{0};
    std::mutex errorMutex;
    std::size_t errorIndex = 0;
    std::exception_ptr error;
    std::mutex doneMutex;
    std::condition_variable done;

    // Runs indices until none is left; between two, the work that bodies
    // offered from inside (deeper batches) first.
    void work(Pool& pool);

    bool complete() const { return finished.load(std::memory_order_acquire) == count; }

    // No index left to take (some may still run).
    bool exhausted() const { return next.load() >= count; }
};

class Pool {
public:
    // The workers start with every signal blocked, so that a signal sent to
    // the process reaches the thread that runs the program, whose handlers
    // and masks expect it (app/output_target.cpp blocks the signals it
    // handles while it arms and disarms its handler).
    explicit Pool(unsigned const threads)
    {
        sigset_t all;
        sigset_t previous;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &previous);
        for (unsigned k = 1; k < threads; ++k) {
            workers_.emplace_back([this] { serve(); });
        }
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }

    ~Pool()
    {
        {
            std::lock_guard<std::mutex> const lock(mutex_);
            stopping_ = true;
        }
        ready_.notify_all();
        for (std::thread& worker : workers_) {
            worker.join();
        }
    }

    Pool(Pool const&) = delete;
    Pool& operator=(Pool const&) = delete;

    std::size_t helpers() const { return workers_.size(); }

    void offer(std::shared_ptr<Batch> const& batch, std::size_t const copies)
    {
        {
            std::lock_guard<std::mutex> const lock(mutex_);
            // The newest first: a batch offered from inside a body is on
            // the path of the body that waits for it.
            for (std::size_t k = 0; k < copies; ++k) {
                queue_.push_front(batch);
            }
        }
        ready_.notify_all();
    }

    // One queued batch deeper than depth run by the calling thread; false
    // when the first in the queue with indices left is none.
    bool helpDeeper(unsigned const depth)
    {
        std::shared_ptr<Batch> batch;
        {
            std::lock_guard<std::mutex> const lock(mutex_);
            while (!queue_.empty() && queue_.front()->exhausted()) {
                queue_.pop_front();
            }
            if (queue_.empty() || queue_.front()->depth <= depth) {
                return false;
            }
            batch = std::move(queue_.front());
            queue_.pop_front();
        }
        batch->work(*this);
        return true;
    }

private:
    void serve()
    {
        for (;;) {
            std::shared_ptr<Batch> batch;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                if (stopping_) {
                    return;
                }
                batch = std::move(queue_.front());
                queue_.pop_front();
            }
            batch->work(*this);
        }
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::shared_ptr<Batch>> queue_;
    std::vector<std::thread> workers_;
    bool stopping_ = false;
};

void Batch::work(Pool& pool)
{
    for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
        unsigned const outer = nesting;
        nesting = depth + 1;
        try {
            (*body)(i);
        } catch (...) {
            std::lock_guard<std::mutex> const lock(errorMutex);
            if (!error || i < errorIndex) {
                error = std::current_exception();
                errorIndex = i;
            }
        }
        nesting = outer;
        if (finished.fetch_add(1, std::memory_order_acq_rel) + 1 == count) {
            std::lock_guard<std::mutex> const lock(doneMutex);
            done.notify_all();
        }
        while (pool.helpDeeper(depth)) {
        }
    }
}

std::mutex poolMutex;
unsigned requestedThreads = 0;
std::unique_ptr<Pool> pool;

Pool& currentPool()
{
    std::lock_guard<std::mutex> const lock(poolMutex);
    if (!pool) {
        pool = std::make_unique<Pool>(requestedThreads > 0 ? requestedThreads : defaultThreads());
    }
    return *pool;
}

}  // namespace

void setAnalysisThreads(unsigned const threads)
{
    std::lock_guard<std::mutex> const lock(poolMutex);
    requestedThreads = threads;
    pool.reset();
}

unsigned analysisThreads()
{
    return static_cast<unsigned>(currentPool().helpers()) + 1;
}

void parallelFor(std::size_t const count, std::function<void(std::size_t)> const& body,
                 bool const worthThreads)
{
    auto const serially = [&] {
        for (std::size_t i = 0; i < count; ++i) {
            body(i);
        }
    };
    // The pool is started only for work worth its threads.
    if (count <= 1 || !worthThreads) {
        serially();
        return;
    }
    Pool& threads = currentPool();
    if (threads.helpers() == 0) {
        serially();
        return;
    }
    auto const batch = std::make_shared<Batch>();
    batch->body = &body;
    batch->count = count;
    batch->depth = nesting;
    threads.offer(batch, std::min(threads.helpers(), count - 1));
    batch->work(threads);
    // The indices taken by others: help with the work their bodies offer
    // meanwhile, or wait for the last of them to end. Not with shallower
    // work: its indices would keep this thread from the batch's end, on
    // which the caller's own body waits.
    while (!batch->complete()) {
        if (!threads.helpDeeper(batch->depth)) {
            std::unique_lock<std::mutex> lock(batch->doneMutex);
            batch->done.wait_for(lock, std::chrono::milliseconds(1),
                                 [&] { return batch->complete(); });
        }
    }
    if (batch->error) {
        std::rethrow_exception(batch->error);
    }
}

}  // namespace lqr

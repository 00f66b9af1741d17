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

// The indices of one parallelFor, taken one at a time by whoever runs it.
struct Batch {
    std::function<void(std::size_t)> const* body = nullptr;
    std::size_t count = 0;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> finished{0};
    std::mutex errorMutex;
    std::size_t errorIndex = 0;
    std::exception_ptr error;
    std::mutex doneMutex;
    std::condition_variable done;

    // Runs indices until none is left.
    void work()
    {
        for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
            try {
                (*body)(i);
            } catch (...) {
                std::lock_guard<std::mutex> const lock(errorMutex);
                if (!error || i < errorIndex) {
                    error = std::current_exception();
                    errorIndex = i;
                }
            }
            if (finished.fetch_add(1, std::memory_order_acq_rel) + 1 == count) {
                std::lock_guard<std::mutex> const lock(doneMutex);
                done.notify_all();
            }
        }
    }

    bool complete() const { return finished.load(std::memory_order_acquire) == count; }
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
            for (std::size_t k = 0; k < copies; ++k) {
                queue_.push_back(batch);
            }
        }
        ready_.notify_all();
    }

    // One queued batch's indices run by the calling thread; false when the
    // queue is empty.
    bool helpOnce()
    {
        std::shared_ptr<Batch> batch;
        {
            std::lock_guard<std::mutex> const lock(mutex_);
            if (queue_.empty()) {
                return false;
            }
            batch = std::move(queue_.front());
            queue_.pop_front();
        }
        batch->work();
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
            batch->work();
        }
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::shared_ptr<Batch>> queue_;
    std::vector<std::thread> workers_;
    bool stopping_ = false;
};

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
    threads.offer(batch, std::min(threads.helpers(), count - 1));
    batch->work();
    // The indices taken by others: help with the queue meanwhile, or wait
    // for the last of them to end.
    while (!batch->complete()) {
        if (!threads.helpOnce()) {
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

#include "Platform/Concurrency/ThreadPool.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <exception>

namespace platform::concurrency {

namespace {

// Numeric work posts many short jobs back to back (a model step makes
// hundreds). A worker that went to sleep between two of them costs a futex
// wake-up of tens of microseconds, more than a small job itself, so idle
// workers and the waiting caller poll for this long before they sleep.
constexpr auto kSpin = std::chrono::microseconds(100);

void relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Whether `ready` came true before the spin ran out.
template <class Ready>
bool spinUntil(Ready ready) {
    const auto deadline = std::chrono::steady_clock::now() + kSpin;
    for (unsigned i = 1; !ready(); ++i) {
        relax();
        if (i % 64 == 0 && std::chrono::steady_clock::now() > deadline) return false;
    }
    return true;
}

}  // namespace

struct ThreadPool::Job {
    std::size_t begin = 0;
    std::size_t chunkSize = 1;
    std::size_t chunkCount = 0;
    std::size_t end = 0;
    const std::function<void(std::size_t, std::size_t)>* body = nullptr;
    std::atomic<std::size_t> nextChunk{0};
    std::atomic<std::size_t> finishedChunks{0};
    std::mutex doneLock;
    std::condition_variable done;
    std::exception_ptr failure;
};

ThreadPool::ThreadPool(std::size_t workerCount) {
    workers_.reserve(workerCount);
    for (std::size_t i = 0; i < workerCount; ++i) {
        workers_.emplace_back([this](std::stop_token stop) { workerLoop(stop); });
    }
}

ThreadPool::~ThreadPool() {
    for (auto& worker : workers_) worker.request_stop();
    wake_.notify_all();
    workers_.clear();
}

// QUILLARY_THREADS (threads in all, the caller's included) fixes the size for
// benchmarks that compare thread counts; otherwise one thread per core.
ThreadPool& ThreadPool::shared() {
    static ThreadPool pool(sharedWorkerCount());
    return pool;
}

std::size_t ThreadPool::sharedWorkerCount() {
    const char* requested = std::getenv("QUILLARY_THREADS");
    const long threads = requested != nullptr ? std::strtol(requested, nullptr, 10) : 0;
    if (threads >= 1 && threads <= 1024) return static_cast<std::size_t>(threads) - 1;
    return std::max(1u, std::thread::hardware_concurrency()) - 1;
}

void ThreadPool::runChunks(Job& job) {
    for (;;) {
        const std::size_t chunk = job.nextChunk.fetch_add(1);
        if (chunk >= job.chunkCount) return;
        const std::size_t chunkBegin = job.begin + chunk * job.chunkSize;
        const std::size_t chunkEnd = std::min(job.end, chunkBegin + job.chunkSize);
        try {
            (*job.body)(chunkBegin, chunkEnd);
        } catch (...) {
            std::lock_guard guard(job.doneLock);
            if (!job.failure) job.failure = std::current_exception();
        }
        if (job.finishedChunks.fetch_add(1) + 1 == job.chunkCount) {
            std::lock_guard guard(job.doneLock);
            job.done.notify_all();
        }
    }
}

bool ThreadPool::awaitPosting(std::uint64_t seen) const {
    return spinUntil([&] { return postings_.load(std::memory_order_acquire) != seen; });
}

void ThreadPool::workerLoop(std::stop_token stop) {
    std::unique_lock guard(lock_);
    while (!stop.stop_requested()) {
        if (jobs_.empty()) {
            const std::uint64_t seen = postings_.load(std::memory_order_relaxed);
            guard.unlock();
            const bool posted = awaitPosting(seen);
            guard.lock();
            // A job posted while spinning may be finished already: spin
            // again for the next one rather than sleep through it.
            if (!posted) {
                ++sleepers_;
                const bool running = wake_.wait(guard, stop, [this] { return !jobs_.empty(); });
                --sleepers_;
                if (!running) return;
            }
            continue;
        }
        const std::shared_ptr<Job> job = jobs_.front();
        // A job stays queued until its chunks are all handed out, so
        // every idle worker can join it.
        if (job->nextChunk.load() >= job->chunkCount) {
            jobs_.pop_front();
            continue;
        }
        guard.unlock();
        runChunks(*job);
        guard.lock();
    }
}

void ThreadPool::parallelFor(std::size_t begin, std::size_t end, std::size_t grain,
                             const std::function<void(std::size_t, std::size_t)>& body) {
    if (end <= begin) return;
    const std::size_t count = end - begin;
    grain = std::max<std::size_t>(1, grain);
    const std::size_t maxChunks = std::max<std::size_t>(1, (workers_.size() + 1) * 4);
    const std::size_t chunkSize = std::max(grain, (count + maxChunks - 1) / maxChunks);
    const std::size_t chunkCount = (count + chunkSize - 1) / chunkSize;
    if (chunkCount == 1 || workers_.empty()) {
        body(begin, end);
        return;
    }

    auto job = std::make_shared<Job>();
    job->begin = begin;
    job->end = end;
    job->chunkSize = chunkSize;
    job->chunkCount = chunkCount;
    job->body = &body;
    bool sleeping = false;
    {
        std::lock_guard guard(lock_);
        jobs_.push_back(job);
        postings_.fetch_add(1, std::memory_order_release);
        sleeping = sleepers_ > 0;
    }
    if (sleeping) wake_.notify_all();
    runChunks(*job);
    spinUntil([&] { return job->finishedChunks.load() == job->chunkCount; });
    {
        std::unique_lock guard(job->doneLock);
        job->done.wait(guard, [&] { return job->finishedChunks.load() == job->chunkCount; });
    }
    {
        std::lock_guard guard(lock_);
        std::erase(jobs_, job);
    }
    if (job->failure) std::rethrow_exception(job->failure);
}

}  // namespace platform::concurrency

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
    // Apart, so that taking a chunk never waits on a thread finishing one.
    alignas(64) std::atomic<std::size_t> nextChunk{0};
    alignas(64) std::atomic<std::size_t> finishedChunks{0};
    std::mutex doneLock;
    std::condition_variable done;
    std::exception_ptr failure;
};

ThreadPool::ThreadPool(std::size_t workerCount) : visiting_(std::make_unique<JobPointer[]>(workerCount)) {
    workers_.reserve(workerCount);
    for (std::size_t i = 0; i < workerCount; ++i) {
        workers_.emplace_back([this, i](std::stop_token stop) { workerLoop(stop, visiting_[i]); });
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

// A thread reports the chunks it ran once, when none is left to take: every
// report moves a cache line between cores.
void ThreadPool::runChunks(Job& job) {
    std::size_t ran = 0;
    for (;;) {
        const std::size_t chunk = job.nextChunk.fetch_add(1);
        if (chunk >= job.chunkCount) break;
        const std::size_t chunkBegin = job.begin + chunk * job.chunkSize;
        const std::size_t chunkEnd = std::min(job.end, chunkBegin + job.chunkSize);
        try {
            (*job.body)(chunkBegin, chunkEnd);
        } catch (...) {
            std::lock_guard guard(job.doneLock);
            if (!job.failure) job.failure = std::current_exception();
        }
        ++ran;
    }
    if (ran > 0 && job.finishedChunks.fetch_add(ran) + ran == job.chunkCount) {
        std::lock_guard guard(job.doneLock);
        job.done.notify_all();
    }
}

// Runs chunks of every posted job that has some left; whether it ran any.
bool ThreadPool::helpWithPosted(JobPointer& visiting) {
    bool helped = false;
    for (JobPointer& slot : slots_) {
        Job* job = slot.job.load();
        if (job == nullptr) continue;
        // Named before it is checked again: a caller that withdraws its job
        // after this sees the name and waits.
        visiting.job.store(job);
        if (slot.job.load() == job && job->nextChunk.load() < job->chunkCount) {
            runChunks(*job);
            helped = true;
        }
        visiting.job.store(nullptr);
    }
    return helped;
}

void ThreadPool::workerLoop(std::stop_token stop, JobPointer& visiting) {
    while (!stop.stop_requested()) {
        const std::uint64_t seen = postings_.load();
        if (helpWithPosted(visiting)) continue;
        if (spinUntil([&] { return postings_.load(std::memory_order_relaxed) != seen || stop.stop_requested(); })) {
            continue;
        }
        std::unique_lock guard(sleepLock_);
        sleepers_.fetch_add(1);
        wake_.wait(guard, stop, [&] { return postings_.load() != seen; });
        sleepers_.fetch_sub(1);
    }
}

// The slot the job went into, or -1 when every slot is taken.
int ThreadPool::post(Job& job) {
    for (std::size_t i = 0; i < kSlots; ++i) {
        Job* empty = nullptr;
        if (!slots_[i].job.compare_exchange_strong(empty, &job)) continue;
        postings_.fetch_add(1);
        if (sleepers_.load() > 0) {
            // Taking the lock orders the notice after a worker's last look.
            { std::lock_guard guard(sleepLock_); }
            wake_.notify_all();
        }
        return static_cast<int>(i);
    }
    return -1;
}

void ThreadPool::withdraw(int slot, Job& job) {
    if (slot < 0) return;
    slots_[slot].job.store(nullptr);
    // Every worker's name read first, so the cache misses overlap; most
    // have left the job already.
    std::vector<std::size_t> inside;
    for (std::size_t i = 0; i < workers_.size(); ++i) {
        if (visiting_[i].job.load() == &job) inside.push_back(i);
    }
    for (std::size_t i : inside) {
        if (!spinUntil([&] { return visiting_[i].job.load() != &job; })) {
            while (visiting_[i].job.load() == &job) std::this_thread::yield();
        }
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

    Job job;
    job.begin = begin;
    job.end = end;
    job.chunkSize = chunkSize;
    job.chunkCount = chunkCount;
    job.body = &body;
    const int slot = post(job);
    runChunks(job);
    if (!spinUntil([&] { return job.finishedChunks.load() == job.chunkCount; })) {
        std::unique_lock guard(job.doneLock);
        job.done.wait(guard, [&] { return job.finishedChunks.load() == job.chunkCount; });
    }
    withdraw(slot, job);
    if (job.failure) std::rethrow_exception(job.failure);
}

}  // namespace platform::concurrency

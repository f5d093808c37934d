#include "Platform/Concurrency/ThreadPool.hpp"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>

namespace platform::concurrency {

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

void ThreadPool::workerLoop(std::stop_token stop) {
    while (!stop.stop_requested()) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock guard(lock_);
            if (!wake_.wait(guard, stop, [this] { return !jobs_.empty(); })) return;
            job = jobs_.front();
            // A job stays queued until its chunks are all handed out, so
            // every idle worker can join it.
            if (job->nextChunk.load() >= job->chunkCount) {
                jobs_.pop_front();
                continue;
            }
        }
        runChunks(*job);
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
    {
        std::lock_guard guard(lock_);
        jobs_.push_back(job);
    }
    wake_.notify_all();
    runChunks(*job);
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

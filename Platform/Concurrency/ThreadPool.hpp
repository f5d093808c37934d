#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::concurrency {

// A fixed set of worker threads for data-parallel numeric work. parallelFor
// splits a range into chunks; the calling thread works on chunks too, so a
// parallelFor inside another never waits on a pool with no free worker.
class ThreadPool {
public:
    explicit ThreadPool(std::size_t workerCount);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // The process-wide pool, one worker per hardware thread less the caller
    // (or as QUILLARY_THREADS says, read once at first use).
    static ThreadPool& shared();

    std::size_t workerCount() const { return workers_.size(); }

    // Calls body(chunkBegin, chunkEnd) over [begin, end) in chunks of at least
    // `grain` items and returns when every chunk is done. An exception thrown
    // by the body is rethrown here after the other chunks finish.
    void parallelFor(std::size_t begin, std::size_t end, std::size_t grain,
                     const std::function<void(std::size_t, std::size_t)>& body);

private:
    struct Job;
    // A cache line of its own, so that threads polling one never slow another.
    struct alignas(64) JobPointer {
        std::atomic<Job*> job{nullptr};
    };
    // Jobs posted at once (nested or from several threads); a job finding
    // no free slot runs on its caller alone.
    static constexpr std::size_t kSlots = 8;

    static std::size_t sharedWorkerCount();
    void workerLoop(std::stop_token stop, JobPointer& visiting);
    bool helpWithPosted(JobPointer& visiting);
    int post(Job& job);
    void withdraw(int slot, Job& job);
    static void runChunks(Job& job);

    // Workers find jobs here without a lock; each names the job it is in
    // (`visiting_`), so that a caller returns only once no worker can still
    // touch its job.
    JobPointer slots_[kSlots];
    std::unique_ptr<JobPointer[]> visiting_;
    // Counts postings so that idle workers can wait for one.
    std::atomic<std::uint64_t> postings_{0};
    std::atomic<std::size_t> sleepers_{0};
    std::mutex sleepLock_;
    std::condition_variable_any wake_;
    std::vector<std::jthread> workers_;
};

}  // namespace platform::concurrency

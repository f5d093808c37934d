#include "QuillaryCore/Tools/Timeout.hpp"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "Platform/Concurrency/Cancellation.hpp"

namespace quillary {

TimeoutError::TimeoutError(double seconds)
    : platform::Error(fmt::format("operation timed out after {:.1f}s", seconds)), seconds_(seconds) {}

std::string TimeoutError::logDescription() const { return fmt::format("timedOut({:.1f}s)", seconds_); }

void withTimeout(double seconds, const std::function<void(std::stop_token)>& operation, std::stop_token stop) {
    if (!(seconds > 0)) {
        operation(stop);
        return;
    }
    std::mutex lock;
    std::condition_variable_any changed;
    bool done = false;
    std::exception_ptr failure;

    std::jthread worker([&](std::stop_token token) {
        try {
            operation(token);
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard guard(lock);
        done = true;
        changed.notify_all();
    });

    const auto deadline =
        std::chrono::steady_clock::now() +
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
    std::unique_lock guard(lock);
    bool finished = changed.wait_until(guard, stop, deadline, [&] { return done; });
    if (!finished) {
        worker.request_stop();
        changed.wait(guard, [&] { return done; });
    }
    guard.unlock();
    worker.join();
    if (finished) {
        if (failure) std::rethrow_exception(failure);
        return;
    }
    if (stop.stop_requested()) throw platform::concurrency::CancelledError();
    throw TimeoutError(seconds);
}

}  // namespace quillary

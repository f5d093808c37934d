#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>

namespace tidewater {

// The consumer end of one progress session: fractions in order, then the
// end or the error that ended the session.
class ProgressStream {
public:
    // Blocks for the next fraction; nothing once the session finished;
    // rethrows the error a failed session ended with.
    std::optional<double> next();

private:
    friend class ProgressEmitter;
    void yield(double value);
    void finish(std::exception_ptr error);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<double> values_;
    bool finished_ = false;
    std::exception_ptr error_;
};

// Turns the progress reports of long transcriptions into sessions of
// fractions from 0 to 1. Safe from any thread.
class ProgressEmitter {
public:
    std::shared_ptr<ProgressStream> ensureSession();
    void report(double progress);
    void finishSession();
    void failSession(std::exception_ptr error);

private:
    std::mutex mutex_;
    std::shared_ptr<ProgressStream> stream_;
};

}  // namespace tidewater

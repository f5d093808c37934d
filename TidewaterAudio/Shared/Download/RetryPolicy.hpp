#pragma once

#include <exception>
#include <functional>
#include <stop_token>
#include <string>

#include "TidewaterAudio/Shared/AppLogger.hpp"
#include "TidewaterAudio/Shared/Download/HubClock.hpp"

namespace tidewater {

// Which hub failures deserve another attempt, and the attempt loop itself.
class RetryPolicy {
public:
    // A failure that carries the server's back-off request. Thrown by attempts
    // only; withRetry unwraps it, so callers never see it.
    class RetryAfterHint : public std::exception {
    public:
        RetryAfterHint(std::exception_ptr underlying, double retryAfter)
            : underlying_(std::move(underlying)), retryAfter_(retryAfter) {}
        const char* what() const noexcept override { return "a failure with a Retry-After hint"; }
        const std::exception_ptr& underlying() const { return underlying_; }
        double retryAfter() const { return retryAfter_; }

    private:
        std::exception_ptr underlying_;
        double retryAfter_;
    };

    static constexpr double maxRetryAfterSeconds = 30;

    // Runs operation(1), operation(2), … until one returns, an error is not
    // retryable, or maxAttempts (at least 1) have failed; then the last error
    // is thrown as it is. Waits minBackoff × 2^(attempt − 1) between attempts,
    // or the server's Retry-After (at most 30 s) when that is longer.
    template <typename Result>
    static Result withRetry(const std::string& label, int maxAttempts, double minBackoff, const AppLogger& logger,
                            const HubClock& clock, std::stop_token stop,
                            const std::function<Result(int attempt)>& operation) {
        for (int attempt = 1;; ++attempt) {
            try {
                return operation(attempt);
            } catch (...) {
                waitOrThrow(std::current_exception(), attempt, label, maxAttempts, minBackoff, logger, clock, stop);
            }
        }
    }

    static bool isRetryable(const std::exception_ptr& error);
    // A user's cancellation, also when nested inside another error.
    static bool isCancellation(const std::exception_ptr& error);

private:
    static void waitOrThrow(std::exception_ptr error, int attempt, const std::string& label, int maxAttempts,
                            double minBackoff, const AppLogger& logger, const HubClock& clock, std::stop_token stop);
};

}  // namespace tidewater

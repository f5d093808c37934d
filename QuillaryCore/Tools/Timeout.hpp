#pragma once

#include <functional>
#include <optional>
#include <stop_token>
#include <utility>

#include "Platform/Errors/Error.hpp"

namespace quillary {

// The bound for loading one speech model.
inline constexpr double modelLoadTimeoutSeconds = 600.0;

class TimeoutError : public platform::Error {
public:
    explicit TimeoutError(double seconds);
    double seconds() const { return seconds_; }
    // timedOut(600.0s)
    std::string logDescription() const override;

private:
    double seconds_;
};

// Runs `operation` on a thread of its own and waits at most `seconds` for it.
// When the bound passes, or the caller's `stop` is requested, the operation's
// stop token is requested and the call waits until the operation returns; its
// late result is dropped and TimeoutError (or platform::concurrency::CancelledError) is
// thrown. A bound that is not above 0 runs the operation directly, unbounded.
void withTimeout(double seconds, const std::function<void(std::stop_token)>& operation, std::stop_token stop = {});

template <class Result>
Result withTimeout(double seconds, const std::function<Result(std::stop_token)>& operation,
                   std::stop_token stop = {}) {
    std::optional<Result> result;
    withTimeout(
        seconds, [&](std::stop_token token) { result.emplace(operation(token)); }, std::move(stop));
    return std::move(*result);
}

}  // namespace quillary

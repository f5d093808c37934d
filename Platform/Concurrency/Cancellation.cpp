#include "Platform/Concurrency/Cancellation.hpp"

namespace platform::concurrency {

CancelledError::CancelledError() : platform::Error("The operation was cancelled.") {}

void throwIfStopped(const std::stop_token& stop) {
    if (stop.stop_requested()) throw CancelledError();
}

}  // namespace platform::concurrency

#pragma once

#include <stop_token>

#include "Platform/Errors/Error.hpp"

namespace platform::concurrency {

// Thrown by long work that stops because its std::stop_token asked it to.
class CancelledError : public platform::Error {
public:
    CancelledError();
};

// The check long work makes between its steps.
void throwIfStopped(const std::stop_token& stop);

}  // namespace platform::concurrency

#pragma once

#include "Platform/Errors/Error.hpp"

namespace platform {

// Thrown by long work that stopped because its std::stop_token asked it to.
// Callers treat it as "the user or the owner gave up", never as a failure.
class CancellationError : public Error {
public:
    CancellationError() : Error("The operation was cancelled.") {}
};

}  // namespace platform

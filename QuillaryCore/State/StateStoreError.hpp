#pragma once

#include <string>

#include "Platform/Errors/Error.hpp"

namespace quillary {

// Failures of the library store that are not database errors (those are
// platform::sqlite::DatabaseError).
enum class StateStoreErrorCode { encodingFailed };

class StateStoreError : public platform::Error {
public:
    StateStoreError(StateStoreErrorCode code, const std::string& message) : platform::Error(message), code_(code) {}
    StateStoreErrorCode code() const { return code_; }
    // encodingFailed("<what could not be encoded, and why>")
    std::string logDescription() const override { return "encodingFailed(\"" + std::string(what()) + "\")"; }

private:
    StateStoreErrorCode code_;
};

}  // namespace quillary

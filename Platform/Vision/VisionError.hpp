#pragma once

#include "Platform/Errors/Error.hpp"

namespace platform::vision {

// The recognition engine itself failed (as opposed to an image that could
// not be read, which the loaders report by returning nothing).
class VisionError : public platform::Error {
public:
    enum class Code { engineUnavailable, recognitionFailed };

    VisionError(Code code, const std::string& message) : platform::Error(message), code_(code) {}
    Code code() const { return code_; }

private:
    Code code_;
};

}  // namespace platform::vision

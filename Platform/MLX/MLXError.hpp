#pragma once

#include "Platform/Errors/Error.hpp"

#include <string>

namespace platform::mlx {

// Everything the array layer refuses: shapes that do not fit an operation,
// element types it cannot handle, and weight files it cannot read.
class MLXError : public Error {
public:
    enum class Kind {
        shapeMismatch,     // operand shapes do not fit the operation
        invalidArgument,   // an axis, size or option out of range
        unsupportedType,   // an element type the operation does not take
        fileUnreadable,    // a weight file that cannot be opened or mapped
        fileUnwritable,    // a weight file that cannot be written
        malformedFile,     // a weight file whose contents break the format
    };

    MLXError(Kind kind, const std::string& message) : Error(message), kind_(kind) {}

    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

}  // namespace platform::mlx

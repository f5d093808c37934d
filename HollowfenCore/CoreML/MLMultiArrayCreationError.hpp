#pragma once

#include "Platform/Errors/Error.hpp"

namespace hollowfen {

class MLMultiArrayCreationError : public platform::Error {
public:
    enum class Kind { pixelBufferFailed };

    explicit MLMultiArrayCreationError(Kind kind)
        : Error("Failed to create IOSurface-backed pixel buffer for MLMultiArray"), kind_(kind) {}

    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

}  // namespace hollowfen

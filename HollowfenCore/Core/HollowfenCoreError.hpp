#pragma once

#include <string>

#include "Platform/Errors/Error.hpp"

namespace hollowfen {

// A request the core cannot carry out as configured; the text is the message
// given, unchanged.
class HollowfenCoreError : public platform::Error {
public:
    enum class Kind { invalidConfiguration };

    static HollowfenCoreError invalidConfiguration(const std::string& message) {
        return HollowfenCoreError(Kind::invalidConfiguration, message);
    }

    Kind kind() const { return kind_; }

private:
    HollowfenCoreError(Kind kind, const std::string& message) : Error(message), kind_(kind) {}
    Kind kind_;
};

}  // namespace hollowfen

#pragma once

#include <string>
#include <string_view>

#include "Platform/Errors/Error.hpp"

namespace hollowfen {

// A request the core cannot carry out as configured or for the value given;
// the text is the message given, unchanged.
class HollowfenCoreError : public platform::Error {
public:
    enum class Kind { invalidConfiguration, unsupportedScalarType };

    static HollowfenCoreError invalidConfiguration(const std::string& message) {
        return HollowfenCoreError(Kind::invalidConfiguration, message);
    }
    // A tensor whose scalar type the conversion has no reading for.
    static HollowfenCoreError unsupportedScalarType(std::string_view typeName) {
        return HollowfenCoreError(Kind::unsupportedScalarType, "Unsupported scalar type: " + std::string(typeName));
    }

    Kind kind() const { return kind_; }

private:
    HollowfenCoreError(Kind kind, const std::string& message) : Error(message), kind_(kind) {}
    Kind kind_;
};

}  // namespace hollowfen

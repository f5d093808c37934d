#pragma once

#include <string>

#include "Platform/Errors/Error.hpp"

namespace susurrant {

// Why a coded record could not be read back; the text names the member.
class JSONDecodingError : public platform::Error {
public:
    enum class Kind { keyNotFound, typeMismatch, dataCorrupted };

    JSONDecodingError(Kind kind, const std::string& message) : Error(message), kind_(kind) {}

    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

}  // namespace susurrant

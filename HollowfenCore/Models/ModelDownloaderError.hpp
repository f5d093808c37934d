#pragma once

#include <string>

#include "Platform/Errors/Error.hpp"

namespace hollowfen {

class ModelDownloaderError : public platform::Error {
public:
    enum class Kind { modelUnavailable };

    static ModelDownloaderError modelUnavailable(const std::string& message) {
        return ModelDownloaderError(Kind::modelUnavailable, message);
    }
    Kind kind() const { return kind_; }

private:
    ModelDownloaderError(Kind kind, const std::string& message) : Error(message), kind_(kind) {}
    Kind kind_;
};

}  // namespace hollowfen

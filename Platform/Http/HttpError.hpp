#pragma once

#include <string>

#include "Platform/Errors/Error.hpp"

namespace platform::http {

// A request that failed below the level of an HTTP status.
class HttpError : public Error {
public:
    enum class Code {
        timedOut,
        cannotFindHost,
        cannotConnectToHost,
        networkConnectionLost,
        badServerResponse,
        unsupportedURL,
        secureConnectionFailed,
        tooManyRedirects,
        dataLengthExceedsMaximum,
        other,
    };

    explicit HttpError(Code code, const std::string& detail = "");
    Code code() const { return code_; }

private:
    Code code_;
};

}  // namespace platform::http

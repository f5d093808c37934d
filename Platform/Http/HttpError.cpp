#include "Platform/Http/HttpError.hpp"

namespace platform::http {
namespace {

std::string describe(HttpError::Code code) {
    switch (code) {
        case HttpError::Code::timedOut: return "The request timed out.";
        case HttpError::Code::cannotFindHost: return "A server with the specified hostname could not be found.";
        case HttpError::Code::cannotConnectToHost: return "Could not connect to the server.";
        case HttpError::Code::networkConnectionLost: return "The network connection was lost.";
        case HttpError::Code::badServerResponse: return "The server returned an invalid response.";
        case HttpError::Code::unsupportedURL: return "The address is not supported.";
        case HttpError::Code::secureConnectionFailed:
            return "A secure connection to the server could not be made.";
        case HttpError::Code::tooManyRedirects: return "The server redirected too many times.";
        case HttpError::Code::dataLengthExceedsMaximum: return "The response is larger than allowed.";
        case HttpError::Code::other: break;
    }
    return "The request failed.";
}

std::string message(HttpError::Code code, const std::string& detail) {
    std::string text = describe(code);
    if (!detail.empty()) text += " (" + detail + ")";
    return text;
}

}  // namespace

HttpError::HttpError(Code code, const std::string& detail) : Error(message(code, detail)), code_(code) {}

}  // namespace platform::http

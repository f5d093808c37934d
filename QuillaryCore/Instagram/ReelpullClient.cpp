#include "QuillaryCore/Instagram/ReelpullClient.hpp"

#include <fmt/format.h>

namespace quillary {

ReelpullClientError ReelpullClientError::subprocessFailed(std::int32_t exitCode, std::string stderrText) {
    std::string message = "reelpull exited " + std::to_string(exitCode) + ": " + stderrText;
    return {Kind::subprocessFailed, exitCode, std::move(stderrText), std::move(message)};
}

ReelpullClientError ReelpullClientError::outputParsingFailed(std::string message) {
    return {Kind::outputParsingFailed, 0, message, "reelpull's output could not be read: " + message};
}

ReelpullClientError ReelpullClientError::binaryNotFound() {
    return {Kind::binaryNotFound, 0, "", "The media-gallery downloader reelpull was not found in the installation."};
}

std::string ReelpullClientError::logDescription() const {
    switch (kind_) {
        case Kind::subprocessFailed: return fmt::format("subprocessFailed({}, \"{}\")", exitCode_, detail_);
        case Kind::outputParsingFailed: return fmt::format("outputParsingFailed(\"{}\")", detail_);
        case Kind::binaryNotFound: return "binaryNotFound";
    }
    return "binaryNotFound";
}

}  // namespace quillary

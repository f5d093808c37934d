#include "QuillaryCore/Instagram/ReelpullClient.hpp"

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

}  // namespace quillary

#include "TidewaterAudio/Shared/Download/DownloadError.hpp"

namespace tidewater {

DownloadError::DownloadError(Kind kind, const std::string& text) : platform::Error(text), kind_(kind) {}

DownloadError DownloadError::rateLimited(int statusCode, const std::string& message) {
    DownloadError error(Kind::rateLimited, "Hugging Face rate limit encountered: " + message);
    error.statusCode_ = statusCode;
    error.detail_ = message;
    return error;
}

DownloadError DownloadError::downloadFailed(const std::string& path, int httpStatus) {
    DownloadError error(Kind::downloadFailed, "Failed to download " + path + ": the server answered with HTTP status " +
                                                  std::to_string(httpStatus) + ".");
    error.subject_ = path;
    error.underlyingHTTPStatus_ = httpStatus;
    return error;
}

DownloadError DownloadError::modelNotFound(const std::string& path) {
    DownloadError error(Kind::modelNotFound, "Model file not found: " + path);
    error.subject_ = path;
    return error;
}

DownloadError DownloadError::htmlErrorResponse(const std::string& path, const std::string& snippet) {
    DownloadError error(Kind::htmlErrorResponse, "HuggingFace returned HTML instead of JSON for " + path +
                                                     " (rate limit or server issue): " + snippet);
    error.subject_ = path;
    error.detail_ = snippet;
    return error;
}

DownloadError DownloadError::invalidArtifact(const std::string& path, const std::string& reason) {
    DownloadError error(Kind::invalidArtifact,
                        "Downloaded artifact for " + path + " is invalid (" + reason + "); refusing to cache it.");
    error.subject_ = path;
    error.detail_ = reason;
    return error;
}

DownloadError DownloadError::networkDisabled(const std::string& operation) {
    DownloadError error(Kind::networkDisabled, "TidewaterAudio offline mode: " + operation + " blocked");
    error.subject_ = operation;
    return error;
}

DownloadError DownloadError::modelMissing(const std::string& repo, const std::vector<std::string>& missing) {
    std::string joined;
    for (const std::string& name : missing) joined += (joined.empty() ? "" : ", ") + name;
    DownloadError error(Kind::modelMissing,
                        "TidewaterAudio offline mode: required models missing for " + repo + ": " + joined);
    error.subject_ = repo;
    error.missing_ = missing;
    return error;
}

DownloadError DownloadError::invalidResponse() {
    return DownloadError(Kind::invalidResponse, "Received an invalid response from Hugging Face.");
}

DownloadError DownloadError::refusedURL(const std::string& url, const std::string& reason) {
    DownloadError error(Kind::refusedURL, "Refusing to contact " + url + ": " + reason + ".");
    error.subject_ = url;
    error.detail_ = reason;
    return error;
}

DownloadError DownloadError::unsafePath(const std::string& path) {
    DownloadError error(Kind::unsafePath, "Refusing the model path \"" + path +
                                              "\": it would lead outside the model cache. The hub listing is damaged "
                                              "or not from a trusted hub.");
    error.subject_ = path;
    return error;
}

DownloadError DownloadError::tooLarge(const std::string& path, std::int64_t limitBytes) {
    DownloadError error(Kind::tooLarge, "Downloaded artifact for " + path + " exceeds the limit of " +
                                            std::to_string(limitBytes) + " bytes; refusing to cache it.");
    error.subject_ = path;
    return error;
}

}  // namespace tidewater

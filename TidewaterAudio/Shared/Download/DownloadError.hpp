#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Errors/Error.hpp"

namespace tidewater {

// The error of every model hub operation; what() is the user-facing text.
class DownloadError : public platform::Error {
public:
    enum class Kind {
        rateLimited,
        downloadFailed,
        modelNotFound,
        htmlErrorResponse,
        invalidArtifact,
        networkDisabled,
        modelMissing,
        invalidResponse,
        refusedURL,
        unsafePath,
        tooLarge,
    };

    static DownloadError rateLimited(int statusCode, const std::string& message);
    // An answer outside 2xx; the underlying error is the HTTP status.
    static DownloadError downloadFailed(const std::string& path, int httpStatus);
    static DownloadError modelNotFound(const std::string& path);
    static DownloadError htmlErrorResponse(const std::string& path, const std::string& snippet);
    static DownloadError invalidArtifact(const std::string& path, const std::string& reason);
    static DownloadError networkDisabled(const std::string& operation);
    static DownloadError modelMissing(const std::string& repo, const std::vector<std::string>& missing);
    static DownloadError invalidResponse();
    // An address the hub client will not contact, or not with the token.
    static DownloadError refusedURL(const std::string& url, const std::string& reason);
    // A listed or requested path that would leave the model cache.
    static DownloadError unsafePath(const std::string& path);
    static DownloadError tooLarge(const std::string& path, std::int64_t limitBytes);

    Kind kind() const { return kind_; }
    int statusCode() const { return statusCode_; }
    // The path, repository, operation or address the case carries.
    const std::string& subject() const { return subject_; }
    // The message, snippet or reason the case carries.
    const std::string& detail() const { return detail_; }
    std::optional<int> underlyingHTTPStatus() const { return underlyingHTTPStatus_; }
    const std::vector<std::string>& missing() const { return missing_; }

private:
    DownloadError(Kind kind, const std::string& text);

    Kind kind_;
    int statusCode_ = 0;
    std::string subject_;
    std::string detail_;
    std::optional<int> underlyingHTTPStatus_;
    std::vector<std::string> missing_;
};

}  // namespace tidewater

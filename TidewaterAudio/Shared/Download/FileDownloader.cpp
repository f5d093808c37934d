#include "TidewaterAudio/Shared/Download/FileDownloader.hpp"

#include <fstream>

#include "Platform/Files/FileError.hpp"
#include "Platform/Files/FileIO.hpp"
#include "Platform/Http/UrlComponents.hpp"
#include "Platform/Unicode/Whitespace.hpp"
#include "TidewaterAudio/ModelRegistry.hpp"
#include "TidewaterAudio/Shared/AppLogger.hpp"
#include "TidewaterAudio/Shared/Download/CachePath.hpp"
#include "TidewaterAudio/Shared/Download/DownloadConfig.hpp"
#include "TidewaterAudio/Shared/Download/DownloadError.hpp"
#include "TidewaterAudio/Shared/Download/HFClient.hpp"
#include "TidewaterAudio/Shared/Download/ModelCache.hpp"
#include "TidewaterAudio/Shared/Download/RetryPolicy.hpp"
#include "TidewaterAudio/Shared/Download/StreamingDownloadDelegate.hpp"

namespace tidewater {
namespace {

namespace fs = std::filesystem;
using platform::files::FileError;
using platform::http::HttpRequest;
using platform::http::HttpResponseHead;

const AppLogger& logger() {
    static const AppLogger instance("DownloadUtils");
    return instance;
}

bool isSuccess(int status) { return status >= 200 && status <= 299; }

std::string lowerASCII(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

std::optional<std::string> htmlContentType(const HttpResponseHead& response) {
    const auto type = platform::http::headerValue(response.headers, "Content-Type");
    if (!type) return std::nullopt;
    const std::string lowered = lowerASCII(*type);
    if (lowered.find("text/html") == std::string::npos) return std::nullopt;
    return lowered;
}

// Each path segment percent-encoded the way URL paths allow; "/" kept.
std::string encodedPath(const std::string& path) {
    static constexpr std::string_view allowed =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~!$&'()*+,;=:@/";
    std::string encoded;
    for (unsigned char c : path) {
        if (allowed.find(static_cast<char>(c)) != std::string_view::npos) {
            encoded += static_cast<char>(c);
        } else {
            static constexpr char hex[] = "0123456789ABCDEF";
            encoded += '%';
            encoded += hex[c >> 4];
            encoded += hex[c & 15];
        }
    }
    return encoded;
}

HttpRequest hubRequest(const std::string& url) {
    HttpRequest request;
    request.url = url;
    request.requestTimeoutSeconds = DownloadConfig::defaultConfig().timeout;
    return request;
}

std::optional<std::string> readValidator(const fs::path& validatorFile) {
    std::ifstream in(validatorFile, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return platform::unicode::trimmingWhitespaceAndNewlines(text);
}

void removeQuietly(const fs::path& file) {
    std::error_code ignored;
    fs::remove(file, ignored);
}

[[noreturn]] void throwForStatus(const HttpResponseHead& response, const std::string& what, const std::string& path,
                                 const HubSession& session) {
    const int status = response.status;
    if (status == 429 || status == 503) {
        const DownloadError limited =
            DownloadError::rateLimited(status, "Rate limited while " + what + " (HTTP " + std::to_string(status) + ")");
        if (const auto delay = HFClient::retryAfter(response, session.clock().now())) {
            throw RetryPolicy::RetryAfterHint(std::make_exception_ptr(limited), *delay);
        }
        throw limited;
    }
    throw DownloadError::downloadFailed(path, status);
}

void storeValidator(const HttpResponseHead& response, const fs::path& validatorFile) {
    if (!isSuccess(response.status) || response.status == 206) return;
    if (const auto validator = FileDownloader::resumeValidator(response)) {
        try {
            platform::files::writeFileAtomically(validatorFile, *validator);
        } catch (const FileError&) {
            // Without a validator the next attempt starts over; nothing is lost.
        }
    } else {
        removeQuietly(validatorFile);
    }
}

struct ResumePlan {
    std::int64_t offset = 0;
    bool alreadyComplete = false;
};

ResumePlan planResume(HttpRequest& request, const std::string& path, std::int64_t expectedSize,
                      const fs::path& partialFile, int attempt) {
    const std::int64_t size = FileDownloader::fileSize(partialFile);
    const fs::path validatorFile = FileDownloader::validatorFileFor(partialFile);
    const auto validator = readValidator(validatorFile);
    if (!validator) {
        if (size > 0) FileDownloader::clearPartialDownload(partialFile);
        return {};
    }
    if (size <= 0) return {};
    if (validator->empty()) {
        FileDownloader::clearPartialDownload(partialFile);
        return {};
    }
    if (expectedSize >= 1 && size >= expectedSize) {
        try {
            FileDownloader::validateDownloadedArtifact(partialFile, nullptr, path, expectedSize);
            removeQuietly(validatorFile);
            return {0, true};
        } catch (const DownloadError&) {
            FileDownloader::clearPartialDownload(partialFile);
            return {};
        }
    }
    request.headers.emplace_back("Range", "bytes=" + std::to_string(size) + "-");
    request.headers.emplace_back("If-Range", *validator);
    logger().info("Resuming " + path + " from byte " + std::to_string(size) + " (attempt " + std::to_string(attempt) +
                  ")");
    return {size, false};
}

fs::path downloadAttempt(const HttpRequest& prepared, const std::string& path, std::int64_t expectedSize,
                         const fs::path& partialFile, const ByteCallback& onProgress, const HubSession& session,
                         std::stop_token stop, int attempt) {
    if (HFClient::offlineMode()) throw DownloadError::networkDisabled("download(" + path + ")");
    HttpRequest request = prepared;
    const ResumePlan plan = planResume(request, path, expectedSize, partialFile, attempt);
    if (plan.alreadyComplete) return partialFile;
    const fs::path validatorFile = FileDownloader::validatorFileFor(partialFile);
    HttpResponseHead response;
    try {
        response = FileDownloader::streamDownload(
            request, partialFile, plan.offset, expectedSize, path, session, onProgress,
            [&validatorFile](const HttpResponseHead& head) { storeValidator(head, validatorFile); }, stop);
    } catch (const DownloadError& refused) {
        // A body past its size or resumed at the wrong byte is of no use to a later resume.
        if (refused.kind() == DownloadError::Kind::invalidArtifact || refused.kind() == DownloadError::Kind::tooLarge) {
            FileDownloader::clearPartialDownload(partialFile);
        }
        throw;
    }
    if (response.status == 416) {
        FileDownloader::clearPartialDownload(partialFile);
        throw DownloadError::invalidArtifact(path, "server rejected resume range (416)");
    }
    if (!isSuccess(response.status)) throwForStatus(response, "downloading " + path, path, session);
    try {
        FileDownloader::validateDownloadedArtifact(partialFile, &response, path, expectedSize);
    } catch (const DownloadError&) {
        FileDownloader::clearPartialDownload(partialFile);
        throw;
    }
    removeQuietly(validatorFile);
    return partialFile;
}

void createParentFolder(const fs::path& destination, const std::optional<fs::path>& recoveringWithin) {
    if (recoveringWithin) {
        ModelCache::createDirectoryRobustly(destination.parent_path(), *recoveringWithin);
    } else {
        platform::files::createFolders(destination.parent_path());
    }
}

void moveIntoPlace(const fs::path& partialFile, const fs::path& destination) {
    std::error_code error;
    if (fs::exists(fs::symlink_status(destination, error))) {
        fs::remove(destination, error);
        if (error) throw FileError(FileError::Kind::replace, destination, error.message());
    }
    fs::rename(partialFile, destination, error);
    if (error) throw FileError(FileError::Kind::move, destination, error.message());
}

}  // namespace

FileDownloader::Outcome FileDownloader::ensure(const RemoteFile& file, const std::string& repoId,
                                               const fs::path& destination,
                                               const std::optional<fs::path>& recoveringBlockedPathsWithin,
                                               const HubSession* session, const ByteCallback& onBytes,
                                               std::stop_token stop) {
    std::error_code error;
    if (fs::exists(fs::symlink_status(destination, error))) return Outcome::alreadyPresent;
    CachePath::check(file.path);
    CachePath::check(repoId);
    createParentFolder(destination, recoveringBlockedPathsWithin);
    if (file.size == 0) {
        platform::files::writeFile(destination, "");
        return Outcome::createdEmpty;
    }
    const HubSession& hub = session ? *session : HFClient::session();
    if (file.size > hub.limits().maxFileBytes) throw DownloadError::tooLarge(file.path, hub.limits().maxFileBytes);
    const HttpRequest request = hubRequest(ModelRegistry::resolveModel(repoId, encodedPath(file.path)));
    const fs::path partialFile = partialFileFor(destination);
    download(request, file.path, file.size, partialFile, onBytes, attempts, minimumBackoff, hub, stop);
    moveIntoPlace(partialFile, destination);
    return Outcome::downloaded;
}

fs::path FileDownloader::download(const HttpRequest& request, const std::string& path, std::int64_t expectedSize,
                                  const fs::path& partialFile, const ByteCallback& onProgress, int maxAttempts,
                                  double minBackoff, const HubSession& session, std::stop_token stop) {
    return RetryPolicy::withRetry<fs::path>(path, maxAttempts, minBackoff, logger(), session.clock(), stop,
                                            [&](int attempt) {
                                                return downloadAttempt(request, path, expectedSize, partialFile,
                                                                       onProgress, session, stop, attempt);
                                            });
}

HttpResponseHead FileDownloader::streamDownload(const HttpRequest& request, const fs::path& partialFile,
                                                std::int64_t resumeOffset, std::int64_t expectedSize,
                                                const std::string& path, const HubSession& session,
                                                const ByteCallback& onProgress,
                                                const std::function<void(const HttpResponseHead&)>& onResponse,
                                                std::stop_token stop) {
    StreamingDownloadDelegate delegate(partialFile, resumeOffset, expectedSize, session.limits().maxFileBytes, path,
                                       onProgress, onResponse);
    const HttpResponseHead response = session.send(request, delegate.handlers(), HubSession::Credentials::hubToken, stop);
    delegate.close();
    return response;
}

std::string FileDownloader::fetchData(const std::string& url, const std::string& description, int maxAttempts,
                                      double minBackoff, const HubSession* session, std::stop_token stop) {
    if (HFClient::offlineMode()) throw DownloadError::networkDisabled("fetchFile(" + description + ")");
    const HubSession& hub = session ? *session : HFClient::session();
    const HttpRequest request = hubRequest(url);
    return RetryPolicy::withRetry<std::string>(description, maxAttempts, minBackoff, logger(), hub.clock(), stop,
                                               [&](int) { return fetchDataAttempt(request, description, hub, stop); });
}

std::string FileDownloader::fetchDataAttempt(const HttpRequest& request, const std::string& description,
                                             const HubSession& session, std::stop_token stop) {
    if (HFClient::offlineMode()) throw DownloadError::networkDisabled("fetchFile(" + description + ")");
    HubSession::Reply reply = session.fetch(request, HubSession::Credentials::hubToken, description, stop);
    if (!isSuccess(reply.head.status)) throwForStatus(reply.head, "fetching " + description, description, session);
    if (const auto type = htmlContentType(reply.head)) {
        throw DownloadError::invalidArtifact(description, "server returned Content-Type: " + *type);
    }
    if (reply.body.empty()) throw DownloadError::invalidArtifact(description, "empty file");
    if (HFClient::looksLikeHTML(reply.body)) {
        throw DownloadError::invalidArtifact(description, "response body begins with HTML markup");
    }
    return std::move(reply.body);
}

void FileDownloader::validateDownloadedArtifact(const fs::path& file, const HttpResponseHead* response,
                                                const std::string& path, std::int64_t expectedSize) {
    if (response) {
        if (const auto type = htmlContentType(*response)) {
            throw DownloadError::invalidArtifact(path, "server returned Content-Type: " + *type);
        }
    }
    std::error_code error;
    const auto size = fs::file_size(file, error);
    if (error || size == 0) throw DownloadError::invalidArtifact(path, "empty file");
    if (std::ifstream in{file, std::ios::binary}) {
        std::string head(512, '\0');
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        head.resize(static_cast<std::size_t>(in.gcount()));
        if (HFClient::looksLikeHTML(head)) {
            throw DownloadError::invalidArtifact(path, "response body begins with HTML markup");
        }
    }
    if (expectedSize >= 1 && static_cast<std::int64_t>(size) != expectedSize) {
        throw DownloadError::invalidArtifact(path, "size mismatch (expected " + std::to_string(expectedSize) +
                                                       " bytes, got " + std::to_string(size) + ")");
    }
}

std::int64_t FileDownloader::fileSize(const fs::path& file) {
    std::error_code error;
    const auto size = fs::file_size(file, error);
    return error ? 0 : static_cast<std::int64_t>(size);
}

void FileDownloader::clearPartialDownload(const fs::path& partialFile) {
    removeQuietly(partialFile);
    removeQuietly(validatorFileFor(partialFile));
}

std::optional<std::string> FileDownloader::resumeValidator(const HttpResponseHead& response) {
    const auto etag = platform::http::headerValue(response.headers, "ETag");
    if (etag && !etag->starts_with("W/")) return etag;
    return platform::http::headerValue(response.headers, "Last-Modified");
}

fs::path FileDownloader::partialFileFor(const fs::path& destination) {
    return fs::path(destination.string() + ".partial");
}

fs::path FileDownloader::validatorFileFor(const fs::path& partialFile) {
    return fs::path(partialFile.string() + ".etag");
}

}  // namespace tidewater

#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

#include "Platform/Http/HttpRequest.hpp"
#include "TidewaterAudio/Shared/Download/HubSession.hpp"
#include "TidewaterAudio/Shared/Download/ProgressReporter.hpp"
#include "TidewaterAudio/Shared/Download/RemoteFile.hpp"

namespace tidewater {

// Brings one repository file onto the disk, streamed into "<name>.partial"
// with its validator in "<name>.partial.etag", resumed with Range and
// If-Range, checked (not empty, not HTML, the listed size) and only then
// moved to its name; and fetches small hub files into memory.
class FileDownloader {
public:
    enum class Outcome { alreadyPresent, createdEmpty, downloaded };

    static constexpr int attempts = 4;
    static constexpr double minimumBackoff = 1;

    // `recoveringBlockedPathsWithin`: the cache folder inside which a plain
    // file standing where a folder must go may be replaced. `session` nullptr
    // uses the shared hub session.
    static Outcome ensure(const RemoteFile& file, const std::string& repoId, const std::filesystem::path& destination,
                          const std::optional<std::filesystem::path>& recoveringBlockedPathsWithin,
                          const HubSession* session, const ByteCallback& onBytes, std::stop_token stop = {});

    // Returns the complete, checked partial file.
    static std::filesystem::path download(const platform::http::HttpRequest& request, const std::string& path,
                                          std::int64_t expectedSize, const std::filesystem::path& partialFile,
                                          const ByteCallback& onProgress, int maxAttempts, double minBackoff,
                                          const HubSession& session, std::stop_token stop = {});

    // One transfer into the partial file; the answer whatever its status.
    static platform::http::HttpResponseHead streamDownload(
        const platform::http::HttpRequest& request, const std::filesystem::path& partialFile, std::int64_t resumeOffset,
        std::int64_t expectedSize, const std::string& path, const HubSession& session, const ByteCallback& onProgress,
        const std::function<void(const platform::http::HttpResponseHead&)>& onResponse, std::stop_token stop);

    static std::string fetchData(const std::string& url, const std::string& description, int maxAttempts,
                                 double minBackoff, const HubSession* session = nullptr, std::stop_token stop = {});
    // One in-memory fetch of a prepared request, checked like a download.
    static std::string fetchDataAttempt(const platform::http::HttpRequest& request, const std::string& description,
                                        const HubSession& session, std::stop_token stop);

    // DownloadError::invalidArtifact when the file is HTML, empty or of the wrong size.
    static void validateDownloadedArtifact(const std::filesystem::path& file,
                                           const platform::http::HttpResponseHead* response, const std::string& path,
                                           std::int64_t expectedSize);
    // 0 when missing or unreadable.
    static std::int64_t fileSize(const std::filesystem::path& file);
    static void clearPartialDownload(const std::filesystem::path& partialFile);
    // A strong ETag, else Last-Modified.
    static std::optional<std::string> resumeValidator(const platform::http::HttpResponseHead& response);

    static std::filesystem::path partialFileFor(const std::filesystem::path& destination);
    static std::filesystem::path validatorFileFor(const std::filesystem::path& partialFile);
};

}  // namespace tidewater

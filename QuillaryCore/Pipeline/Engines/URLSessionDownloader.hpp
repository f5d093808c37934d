#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <system_error>

#include "QuillaryCore/Pipeline/EpisodeDownloader.hpp"
#include "QuillaryCore/Pipeline/PipelineError.hpp"
#include "QuillaryCore/Security/RedirectValidatingSession.hpp"

namespace quillary {

// What the downloader needs of an episode.
struct MediaDownloadRequest {
    std::string guid;
    std::string showSlug;
    std::string mediaUrl;
    std::string title;  // the audio hook asks yt-dlp for metadata while it is still an address
};

// The yt-dlp audio hook: given the address and the episode, writes the audio
// under the show's folder and the episode's stem and returns the file. It
// throws PipelineError values, which pass through unchanged.
using YouTubeAudioHook =
    std::function<std::filesystem::path(const std::string& url, const MediaDownloadRequest& episode, std::stop_token)>;

// A download fraction from 0 to 0.99.
using DownloadProgress = std::function<void(double)>;

// Brings one episode's media onto the disk: an imported local file is used
// where it lies, YouTube and page addresses go to the yt-dlp hook, and direct
// media addresses are fetched over HTTP into "<media>/<show>/<stem>.mp3"
// through a resumable ".part" file with a ".part.meta" sidecar. Every failure
// is a PipelineError; only a permanent one removes the partial file.
class URLSessionDownloader : public EpisodeDownloader {
public:
    static constexpr const char* userAgent =
        "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) "
        "Chrome/91.0.4472.124 Safari/537.36";
    static constexpr double requestTimeoutSeconds = 120;

    URLSessionDownloader(std::filesystem::path mediaDir, RedirectValidatingSession session,
                         YouTubeAudioHook youtubeAudioHook);

    std::filesystem::path download(const MediaDownloadRequest& episode, const DownloadProgress& progress = {},
                                   std::stop_token stop = {}) const;
    // The pipeline's calls: the episode's guid, show and media address.
    std::filesystem::path download(const Episode& episode, std::stop_token stop) const override;
    std::filesystem::path download(const Episode& episode, const Progress& progress,
                                   std::stop_token stop) const override;
    static MediaDownloadRequest request(const Episode& episode);

    // The transfer: on return the partial file holds the whole body.
    void streamingResumeDownload(const std::string& url, const std::filesystem::path& partPath,
                                 const std::filesystem::path& metaPath, const DownloadProgress& progress,
                                 std::int64_t maxBytes, std::stop_token stop = {}) const;

    // The imported file of a "local:" episode; nothing for other episodes.
    static std::optional<std::filesystem::path> localMediaURL(const MediaDownloadRequest& episode);
    static bool isDirectMediaURL(const std::string& url);
    // Lower-cased letters, marks, digits, "-" and "_" of the guid, at most 80.
    static std::string makeSlug(const std::string& guid);
    // The file-name stem of an episode's media: makeSlug of the guid, with a
    // short digest of the guid added whenever makeSlug dropped or changed
    // anything, so two guids never share a file.
    static std::string mediaStem(const std::string& guid);
    // The show's folder under a media folder.
    static std::filesystem::path showFolder(const std::filesystem::path& mediaDir, const std::string& showSlug);

    static std::optional<std::int64_t> parseTotalFromContentRange(std::string_view value);
    static PipelineError classifyError(const std::exception_ptr& error);
    static PipelineError classifyWriteError(const std::system_error& error);
    static bool isOutOfSpace(const std::exception_ptr& error);

private:
    std::filesystem::path mediaDir_;
    RedirectValidatingSession session_;
    YouTubeAudioHook youtubeAudioHook_;
};

}  // namespace quillary

#include "QuillaryCore/Pipeline/Engines/URLSessionDownloader.hpp"

#include <unistd.h>

#include <chrono>
#include <set>

#include "Platform/Crypto/Sha256.hpp"
#include "Platform/Http/Url.hpp"
#include "Platform/Unicode/CaseMapping.hpp"
#include "Platform/Unicode/Characters.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"
#include "QuillaryCore/Security/URLSafety.hpp"
#include "QuillaryCore/Text/TextNormalization.hpp"
#include "QuillaryCore/YouTube/YouTubeLinkRules.hpp"

namespace quillary {
namespace {

constexpr const char* kComponent = "Network";

const std::set<std::string>& mediaExtensions() {
    static const std::set<std::string> extensions = {".mp3", ".m4a", ".m4b", ".wav",  ".aiff", ".aif",
                                                     ".flac", ".ogg", ".oga", ".opus", ".mp4",  ".m4v",
                                                     ".mov", ".mkv", ".webm", ".avi",  ".wmv"};
    return extensions;
}

std::string elapsedMs(std::chrono::steady_clock::time_point start) {
    return std::to_string(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

void removeQuietly(const std::filesystem::path& file) {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

std::filesystem::path withSuffix(std::filesystem::path path, const std::string& suffix) {
    path += suffix;
    return path;
}

}  // namespace

URLSessionDownloader::URLSessionDownloader(std::filesystem::path mediaDir, RedirectValidatingSession session,
                                           YouTubeAudioHook youtubeAudioHook)
    : mediaDir_(std::move(mediaDir)), session_(std::move(session)), youtubeAudioHook_(std::move(youtubeAudioHook)) {}

std::filesystem::path URLSessionDownloader::download(const MediaDownloadRequest& episode,
                                                     const DownloadProgress& progress, std::stop_token stop) const {
    const auto start = std::chrono::steady_clock::now();
    Log::info(kComponent, "Download started",
              {{"guid", episode.guid}, {"url", URLSafety::loggableURL(episode.mediaUrl)}});
    if (auto local = localMediaURL(episode)) return *local;

    try {
        URLSafety::safeURL(episode.mediaUrl, false, session_.policy());
    } catch (const URLSafetyError& error) {
        Log::error(kComponent, "Download rejected — unsafe URL",
                   {{"guid", episode.guid}, {"error", error.logDescription()}});
        throw PipelineError::permanent("URL safety check failed: " + error.logDescription());
    }
    if (!platform::http::Url::parse(episode.mediaUrl)) {
        throw PipelineError::permanent("Malformed URL: " + URLSafety::loggableURL(episode.mediaUrl));
    }

    if (YouTubeLinkRules::isVideoPageURL(episode.mediaUrl) || !isDirectMediaURL(episode.mediaUrl)) {
        Log::debug(kComponent, "Download via yt-dlp hook",
                   {{"guid", episode.guid}, {"url", URLSafety::loggableURL(episode.mediaUrl)}});
        if (!youtubeAudioHook_) throw PipelineError::permanent("yt-dlp is not available for this address");
        return youtubeAudioHook_(episode.mediaUrl, episode, stop);
    }

    const std::filesystem::path folder = showFolder(mediaDir_, episode.showSlug);
    std::error_code folderError;
    std::filesystem::create_directories(folder, folderError);
    if (folderError) throw PipelineError::transient("Failed to create media directory: " + folderError.message());
    const std::filesystem::path finalPath = folder / (mediaStem(episode.guid) + ".mp3");
    const std::filesystem::path partPath = withSuffix(finalPath, ".part");
    const std::filesystem::path metaPath = withSuffix(partPath, ".meta");

    try {
        streamingResumeDownload(episode.mediaUrl, partPath, metaPath, progress, URLSafety::maxMP3Bytes, stop);
        if (std::filesystem::exists(finalPath)) std::filesystem::remove(finalPath);
        std::filesystem::rename(partPath, finalPath);
        removeQuietly(metaPath);
        std::error_code sizeError;
        auto bytes = std::filesystem::file_size(finalPath, sizeError);
        Log::info(kComponent, "Download complete",
                  {{"guid", episode.guid}, {"bytes", std::to_string(sizeError ? 0 : bytes)}, {"ms", elapsedMs(start)}});
        return finalPath;
    } catch (...) {
        PipelineError failure = classifyError(std::current_exception());
        Log::error(kComponent, "Download failed",
                   {{"guid", episode.guid}, {"error", LogRedaction::scrub(failure.caseDescription())}});
        if (failure.kind() == PipelineError::Kind::permanent) {
            removeQuietly(partPath);
            removeQuietly(metaPath);
        }
        throw failure;
    }
}

MediaDownloadRequest URLSessionDownloader::request(const Episode& episode) {
    return MediaDownloadRequest{episode.guid, episode.showSlug, episode.mp3Url, episode.title};
}

std::filesystem::path URLSessionDownloader::download(const Episode& episode, std::stop_token stop) const {
    return download(request(episode), DownloadProgress{}, std::move(stop));
}

std::filesystem::path URLSessionDownloader::download(const Episode& episode, const Progress& progress,
                                                     std::stop_token stop) const {
    return download(request(episode), progress, std::move(stop));
}

std::optional<std::filesystem::path> URLSessionDownloader::localMediaURL(const MediaDownloadRequest& episode) {
    auto path = platform::http::filePathFromURL(episode.mediaUrl);
    if (!path || episode.guid.rfind("local:", 0) != 0) return std::nullopt;
    std::error_code error;
    bool usable = std::filesystem::exists(*path, error) && !std::filesystem::is_directory(*path, error) &&
                  ::access(path->c_str(), R_OK) == 0;
    if (usable) {
        Log::info(kComponent, "Local media — using file in place (no download)", {{"guid", episode.guid}, {"path", path->string()}});
        return path;
    }
    Log::error(kComponent, "Local media missing or unreadable", {{"guid", episode.guid}, {"path", path->string()}});
    throw PipelineError::permanent("Imported file is missing or unreadable: " + path->string());
}

bool URLSessionDownloader::isDirectMediaURL(const std::string& url) {
    auto parsed = platform::http::Url::parse(url);
    if (!parsed) return false;
    std::string lastComponent = std::filesystem::path(parsed->path).filename().string();
    size_t dot = lastComponent.rfind('.');
    if (dot == std::string::npos || dot + 1 == lastComponent.size()) return false;
    return mediaExtensions().count(platform::unicode::lowercased(lastComponent.substr(dot))) > 0;
}

std::string URLSessionDownloader::makeSlug(const std::string& guid) {
    std::u32string kept;
    for (char32_t scalar : platform::unicode::scalars(platform::unicode::lowercased(guid))) {
        if (kept.size() == 80) break;
        if (platform::unicode::isLetterMarkOrNumberScalar(scalar) || scalar == U'-' || scalar == U'_') kept += scalar;
    }
    return platform::unicode::utf8(kept);
}

std::string URLSessionDownloader::mediaStem(const std::string& guid) {
    std::string slug = makeSlug(guid);
    if (slug == guid && !slug.empty()) return slug;
    return (slug.empty() ? "episode" : slug) + "-" + platform::crypto::sha256Hex(guid).substr(0, 12);
}

std::filesystem::path URLSessionDownloader::showFolder(const std::filesystem::path& mediaDir, const std::string& showSlug) {
    return mediaDir / TextNormalization::slugify(showSlug);
}

}  // namespace quillary

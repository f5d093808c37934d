#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "AudioCommon/Download/HubClient.hpp"

namespace audiocommon {

// The package's one road from a model repository on the hub to files on
// disk: the cache folder, the file patterns, retries after fixed delays, a
// stall watchdog per attempt, and progress.
namespace HuggingFaceDownloader {

using ProgressHandler = std::function<void(double fraction)>;

// How a download reaches the hub and when it should stop; the defaults are the shipped ones.
struct DownloadContext {
    HubConnection connection;
    std::stop_token stop;
};

// "safetensors", "mlmodelc", "mlpackage".
const std::set<std::string>& weightFileExtensions();

// base/<sanitized id> when that already holds weights, else base/models/<id>
// (created); base is `basePath` as given, or the cache rule's folder.
// Throws FileError when the folder cannot be made.
std::filesystem::path getCacheDirectory(const std::string& modelId, const std::optional<std::filesystem::path>& basePath,
                                        const std::string& cacheDirName, const DownloadContext& context = {});
// QWEN3_CACHE_DIR, else QWEN3_ASR_CACHE_DIR (each when not blank), else the
// user's cache folder; with the cache-folder name appended.
std::filesystem::path resolveBaseCacheDir(const std::string& cacheDirName);
// One folder name: "/" and every character but ASCII letters, digits, ".",
// "_" and "-" become "_", "." and "_" trimmed from both ends; "model" if nothing is left.
std::string sanitizedCacheKey(const std::string& modelId);
// A direct entry with a weight extension (folders count).
bool weightsExist(const std::filesystem::path& folder);
// HF_DOWNLOAD_STALL_TIMEOUT when it is a positive decimal integer, else 300.
std::int64_t downloadStallTimeoutSeconds();

// Fetches "config.json", the weights ("*.safetensors" and the shard index,
// unless an extra name is a safetensors file) and the extra names into
// `target`. Offline with weights present: progress 1.0 and nothing else.
// Attempts: one more than the delays (default 5, 15, 30, 60; none offline).
// Throws DownloadError::failedToDownload naming the attempts and the last
// error, or CancelledError when the context's stop token asks.
void downloadWeights(const std::string& modelId, const std::filesystem::path& target,
                     const std::vector<std::string>& additionalFiles = {}, bool offlineMode = false,
                     const std::optional<std::vector<int>>& retryDelaysSeconds = std::nullopt,
                     const ProgressHandler& progressHandler = {}, const DownloadContext& context = {});
// The same with exactly these patterns; an empty list reports 1.0 and returns.
void downloadFiles(const std::string& modelId, const std::filesystem::path& target,
                   const std::vector<std::string>& files, bool offlineMode = false,
                   const std::optional<std::vector<int>>& retryDelaysSeconds = std::nullopt,
                   const ProgressHandler& progressHandler = {}, const DownloadContext& context = {});

// A plain file name of letters, digits, ".", "_" and "-", not hidden and
// without ".."; throws DownloadError::invalidRemoteFileName otherwise.
std::string validatedRemoteFileName(const std::string& name);
// directory/fileName when it stays inside the directory; throws
// DownloadError::invalidRemoteFileName otherwise.
std::filesystem::path validatedLocalPath(const std::filesystem::path& directory, const std::string& fileName);

// Runs `operation` (which calls `progressed` on every progress report) and
// fails it with DownloadError::stalled when `stallTimeoutSeconds` pass
// without a report; checks every third of the time-out (at least 1 s). The
// operation is asked to stop through its token and waited for.
void withDownloadStallGuard(const std::string& modelId, std::int64_t stallTimeoutSeconds,
                            const std::function<void(const std::function<void()>& progressed, std::stop_token stop)>& operation,
                            std::stop_token stop = {});

}  // namespace HuggingFaceDownloader

}  // namespace audiocommon

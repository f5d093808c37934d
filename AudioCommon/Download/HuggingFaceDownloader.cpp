#include "AudioCommon/Download/HuggingFaceDownloader.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "AudioCommon/Download/DownloadError.hpp"
#include "AudioCommon/Errors/AudioModelError.hpp"
#include "AudioCommon/Logging/AudioLog.hpp"
#include "Platform/Concurrency/Cancellation.hpp"
#include "Platform/Files/FileIO.hpp"
#include "Platform/Unicode/Characters.hpp"
#include "Platform/Unicode/Whitespace.hpp"
#include "Platform/XDG/XDGPaths.hpp"

namespace audiocommon::HuggingFaceDownloader {
namespace {

namespace fs = std::filesystem;
using platform::concurrency::CancelledError;

const std::vector<int> kDefaultRetryDelays = {5, 15, 30, 60};

std::optional<fs::path> folderFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (!value || platform::unicode::trimmingWhitespaceAndNewlines(value).empty()) return std::nullopt;
    return fs::path(value);
}

bool isKeyCharacter(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
}

// The time since the last progress report, on the wall clock, as the attempt's watchdog reads it.
struct ProgressClock {
    std::mutex lock;
    std::chrono::system_clock::time_point last = std::chrono::system_clock::now();
};

// Waits `seconds` unless `stop` asks first; then throws CancelledError.
void waitBetweenAttempts(int seconds, std::stop_token stop) {
    std::mutex lock;
    std::condition_variable_any wake;
    std::unique_lock guard(lock);
    wake.wait_for(guard, stop, std::chrono::seconds(seconds), [] { return false; });
    if (stop.stop_requested()) throw CancelledError();
}

void runAttempts(const std::string& modelId, const fs::path& target, const std::vector<std::string>& patterns,
                 bool offlineMode, const std::optional<std::vector<int>>& retryDelaysSeconds,
                 const ProgressHandler& progressHandler, const DownloadContext& context) {
    // Files land in the folder the caller named, which is the folder its loader reads.
    const HubClient client(target, offlineMode, context.connection);
    const std::vector<int> delays = offlineMode ? std::vector<int>{} : retryDelaysSeconds.value_or(kDefaultRetryDelays);
    const std::size_t attempts = delays.size() + 1;
    std::exception_ptr kept;
    for (std::size_t attempt = 1; attempt <= attempts; ++attempt) {
        try {
            withDownloadStallGuard(
                modelId, downloadStallTimeoutSeconds(),
                [&](const std::function<void()>& progressed, std::stop_token stop) {
                    client.snapshot(modelId, "main", patterns, target, [&](double fraction) {
                        progressed();
                        if (progressHandler) progressHandler(fraction);
                    }, stop);
                },
                context.stop);
            return;
        } catch (...) {
            kept = std::current_exception();
        }
        // A cancelled call ends as cancelled, whichever attempt it interrupted.
        if (context.stop.stop_requested()) throw CancelledError();
        if (attempt <= delays.size()) waitBetweenAttempts(delays[attempt - 1], context.stop);
    }
    throw DownloadError::failedToDownload(modelId + " after " + std::to_string(attempts) + " attempt" +
                                          (delays.empty() ? "" : "s") + " (target: " + target.string() +
                                          "): " + describe(kept));
}

}  // namespace

const std::set<std::string>& weightFileExtensions() {
    static const std::set<std::string> extensions = {"safetensors", "mlmodelc", "mlpackage"};
    return extensions;
}

fs::path resolveBaseCacheDir(const std::string& cacheDirName) {
    fs::path base;
    if (auto folder = folderFromEnvironment("QWEN3_CACHE_DIR")) {
        base = *folder;
    } else if (auto asrFolder = folderFromEnvironment("QWEN3_ASR_CACHE_DIR")) {
        base = *asrFolder;
    } else {
        base = platform::xdg::cacheHome();
    }
    return base / cacheDirName;
}

fs::path getCacheDirectory(const std::string& modelId, const std::optional<fs::path>& basePath,
                           const std::string& cacheDirName, const DownloadContext& context) {
    const fs::path base = basePath ? *basePath : resolveBaseCacheDir(cacheDirName);
    const fs::path keyFolder = base / sanitizedCacheKey(modelId);
    if (weightsExist(keyFolder)) return keyFolder;
    const fs::path folder = HubClient(base, std::nullopt, context.connection).repositoryFolder(modelId);
    platform::files::createFolders(folder);
    return folder;
}

std::string sanitizedCacheKey(const std::string& modelId) {
    std::string key;
    for (char32_t c : platform::unicode::scalars(modelId)) key += isKeyCharacter(c) ? static_cast<char>(c) : '_';
    const std::size_t first = key.find_first_not_of("._");
    key = first == std::string::npos ? "" : key.substr(first, key.find_last_not_of("._") - first + 1);
    return key.empty() || key == "." || key == ".." ? "model" : key;
}

bool weightsExist(const fs::path& folder) {
    std::error_code error;
    if (!fs::exists(folder, error)) return false;
    fs::directory_iterator entries(folder, error);
    if (error) {
        AudioLog::download().debug("Could not list directory " + folder.string() + ": " + error.message());
        return false;
    }
    for (const auto& entry : entries) {
        std::string extension = entry.path().extension().string();
        if (!extension.empty() && weightFileExtensions().count(extension.substr(1))) return true;
    }
    return false;
}

std::int64_t downloadStallTimeoutSeconds() {
    const char* value = std::getenv("HF_DOWNLOAD_STALL_TIMEOUT");
    if (!value) return 300;
    std::string text = value;
    std::size_t start = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    if (start == text.size() || text.size() > 18) return 300;
    for (std::size_t i = start; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return 300;
    }
    std::int64_t seconds = std::stoll(text);
    return seconds > 0 ? seconds : 300;
}

void downloadWeights(const std::string& modelId, const fs::path& target, const std::vector<std::string>& additionalFiles,
                     bool offlineMode, const std::optional<std::vector<int>>& retryDelaysSeconds,
                     const ProgressHandler& progressHandler, const DownloadContext& context) {
    if (offlineMode && weightsExist(target)) {
        if (progressHandler) progressHandler(1.0);
        return;
    }
    std::vector<std::string> patterns = {"config.json"};
    bool namesWeights = false;
    for (const std::string& name : additionalFiles) {
        namesWeights = namesWeights || (name.size() >= 12 && name.compare(name.size() - 12, 12, ".safetensors") == 0);
    }
    if (!namesWeights) {
        patterns.push_back("*.safetensors");
        patterns.push_back("model.safetensors.index.json");
    }
    for (const std::string& name : additionalFiles) {
        if (std::find(patterns.begin(), patterns.end(), name) == patterns.end()) patterns.push_back(name);
    }
    runAttempts(modelId, target, patterns, offlineMode, retryDelaysSeconds, progressHandler, context);
}

void downloadFiles(const std::string& modelId, const fs::path& target, const std::vector<std::string>& files,
                   bool offlineMode, const std::optional<std::vector<int>>& retryDelaysSeconds,
                   const ProgressHandler& progressHandler, const DownloadContext& context) {
    if (files.empty()) {
        if (progressHandler) progressHandler(1.0);
        return;
    }
    runAttempts(modelId, target, files, offlineMode, retryDelaysSeconds, progressHandler, context);
}

std::string validatedRemoteFileName(const std::string& name) {
    bool valid = !name.empty() && name.front() != '.' && name.find("..") == std::string::npos;
    for (char c : name) valid = valid && isKeyCharacter(static_cast<unsigned char>(c));
    if (!valid) throw DownloadError::invalidRemoteFileName(name);
    return name;
}

fs::path validatedLocalPath(const fs::path& directory, const std::string& fileName) {
    const fs::path candidate = directory / fileName;
    std::string folder = directory.lexically_normal().string();
    if (folder.empty() || folder.back() != '/') folder += '/';
    if (candidate.lexically_normal().string().rfind(folder, 0) != 0) throw DownloadError::invalidRemoteFileName(fileName);
    return candidate;
}

void withDownloadStallGuard(const std::string& modelId, std::int64_t stallTimeoutSeconds,
                            const std::function<void(const std::function<void()>&, std::stop_token)>& operation,
                            std::stop_token stop) {
    const auto interval = std::chrono::seconds(stallTimeoutSeconds > 2 ? stallTimeoutSeconds / 3 : 1);
    ProgressClock clock;
    std::mutex lock;
    std::condition_variable finishedChanged;
    bool finished = false;
    std::exception_ptr failure;
    std::stop_source cancel;
    std::stop_callback forward(stop, [&] { cancel.request_stop(); });
    bool stalled = false;
    {
        std::jthread download([&] {
            std::exception_ptr error;
            try {
                operation([&] {
                    std::lock_guard guard(clock.lock);
                    clock.last = std::chrono::system_clock::now();
                }, cancel.get_token());
            } catch (...) {
                error = std::current_exception();
            }
            std::lock_guard guard(lock);
            failure = error;
            finished = true;
            finishedChanged.notify_all();
        });
        std::unique_lock guard(lock);
        while (!finishedChanged.wait_for(guard, interval, [&] { return finished; })) {
            std::lock_guard clockGuard(clock.lock);
            if (std::chrono::system_clock::now() - clock.last >= std::chrono::seconds(stallTimeoutSeconds)) {
                stalled = true;
                cancel.request_stop();
                break;
            }
        }
        guard.unlock();
    }
    if (stalled) throw DownloadError::stalled(modelId, stallTimeoutSeconds);
    if (failure) std::rethrow_exception(failure);
}

}  // namespace audiocommon::HuggingFaceDownloader

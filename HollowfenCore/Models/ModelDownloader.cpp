#include "HollowfenCore/Models/ModelDownloader.hpp"

#include <system_error>

#include "HollowfenCore/Logging/Logging.hpp"
#include "HollowfenCore/Models/ModelDownloaderError.hpp"
#include "HollowfenCore/Models/ModelUtilities.hpp"
#include "Platform/Concurrency/Cancellation.hpp"

namespace hollowfen {
namespace {

namespace fs = std::filesystem;

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

void notify(const ModelDownloader::StateCallback& callback, ModelState state) {
    if (callback) callback(state);
}

}  // namespace

ModelDownloader::ModelDownloader(ModelDownloadConfig config, HubApi::Connection connection)
    : config_(std::move(config)), connection_(std::move(connection)) {}

ModelDownloader::ModelDownloader(const std::string& endpoint, const std::string& repoName,
                                 std::optional<std::string> modelToken, const std::string& revision,
                                 bool useBackgroundSession)
    : ModelDownloader(ModelDownloadConfig{std::nullopt, repoName, std::move(modelToken), std::nullopt,
                                          useBackgroundSession, endpoint, revision}) {}

HubApi ModelDownloader::client(const std::optional<fs::path>& downloadBase, std::optional<bool> offline) const {
    std::optional<fs::path> base = downloadBase;
    if (!base && config_.downloadBase) base = fs::path(*config_.downloadBase);
    return HubApi(HubApi::Settings{base, config_.modelToken, config_.endpoint, config_.useBackgroundSession, offline},
                  connection_);
}

HubRepo ModelDownloader::repo() const { return HubRepo{config_.modelRepo, HubRepoType::models}; }

fs::path ModelDownloader::localRepoLocation(const std::optional<fs::path>& downloadBase) const {
    return client(downloadBase, std::nullopt).localRepoLocation(repo());
}

fs::path ModelDownloader::downloadModel(const ModelInfo& modelInfo, const std::optional<fs::path>& downloadBase,
                                        std::optional<bool> useOfflineMode, std::stop_token stop) const {
    const std::string pattern = modelInfo.downloadPattern();
    HubApi hub = client(downloadBase, useOfflineMode);
    if (useOfflineMode.value_or(false)) {
        Logging::debug("[ModelDownloader] Searching for models matching " + quoted(pattern) + " in " +
                       config_.modelRepo);
        // Offline means the local copy: its own records say what it holds,
        // so a model fetched before is found without the hub.
        if (hub.localFilenames(repo(), {pattern}).empty()) {
            throw ModelDownloaderError::modelUnavailable("No models found matching " + quoted(pattern) + " in " +
                                                         config_.modelRepo);
        }
        Logging::debug("[ModelDownloader] Downloading model " + pattern + " with offline mode: true");
    } else {
        Logging::debug("[ModelDownloader] Downloading model " + pattern + " with offline mode: false");
    }
    return hub.snapshot(repo(), config_.revision, {pattern}, {}, stop);
}

std::optional<fs::path> ModelDownloader::modelURLIfExists(const fs::path& folder, const std::string& name) const {
    fs::path url = ModelUtilities::detectModelURL(folder, name);
    std::error_code ignored;
    if (fs::exists(url, ignored)) return url;
    return std::nullopt;
}

fs::path ModelDownloader::resolveModel(const std::string& name, const ModelInfo& info,
                                       const std::optional<fs::path>& modelFolder,
                                       const std::optional<fs::path>& downloadBase, bool download,
                                       const StateCallback& modelStateCallback, std::stop_token stop) const {
    std::optional<fs::path> folder = modelFolder;
    if (!folder && config_.modelFolder) folder = fs::path(*config_.modelFolder);
    if (folder) {
        if (auto found = modelURLIfExists(info.modelURL(*folder), name)) {
            Logging::debug("[ModelDownloader] Found " + name + " in model folder");
            return *found;
        }
    }
    try {
        fs::path cached = downloadModel(info, downloadBase, true, stop);
        if (auto found = modelURLIfExists(info.modelURL(cached), name)) {
            Logging::debug("[ModelDownloader] Found existing " + name + " in cache");
            notify(modelStateCallback, ModelState::downloaded);
            return *found;
        }
    } catch (const platform::concurrency::CancelledError&) {
        throw;
    } catch (const std::exception&) {
        // A local copy that is missing or incomplete is a miss, not a failure.
    }
    if (!download) throw ModelDownloaderError::modelUnavailable("No model found for " + name + " (download disabled)");
    notify(modelStateCallback, ModelState::downloading);
    fs::path downloaded = downloadModel(info, downloadBase, std::nullopt, stop);
    if (auto found = modelURLIfExists(info.modelURL(downloaded), name)) {
        Logging::debug("[ModelDownloader] Downloaded " + name);
        notify(modelStateCallback, ModelState::downloaded);
        return *found;
    }
    throw ModelDownloaderError::modelUnavailable("No model found for " + name);
}

std::string ModelDownloader::resolveModelPath(const std::string& name, const ModelInfo& info,
                                              const std::optional<fs::path>& modelFolder,
                                              const std::optional<fs::path>& downloadBase, bool download,
                                              const StateCallback& modelStateCallback, std::stop_token stop) const {
    return resolveModel(name, info, modelFolder, downloadBase, download, modelStateCallback, stop).string();
}

bool ModelDownloader::isPresentLocally(const fs::path& folder, const std::string& pattern) const {
    fs::path prefix;
    bool any = false;
    std::size_t start = 0;
    while (start <= pattern.size()) {
        std::size_t slash = pattern.find('/', start);
        std::string piece = pattern.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (piece.find('*') != std::string::npos) break;
        if (!piece.empty()) {
            prefix /= piece;
            any = true;
        }
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    if (!any) return false;
    std::error_code error;
    fs::directory_iterator entries(folder / prefix, error);
    return !error && entries != fs::directory_iterator();
}

fs::path ModelDownloader::resolveRepo(const std::vector<std::string>& patterns,
                                      const std::optional<fs::path>& downloadBase, bool download,
                                      const HubProgressHandler& progressCallback, std::stop_token stop) const {
    const fs::path folder = localRepoLocation(downloadBase);
    bool allPresent = true;
    for (const auto& pattern : patterns) allPresent = allPresent && isPresentLocally(folder, pattern);
    if (allPresent) {
        Logging::debug("[ModelDownloader] All models found in local cache at " + folder.string());
        return folder;
    }
    if (!download) {
        throw ModelDownloaderError::modelUnavailable("No local models found for repo '" + config_.modelRepo +
                                                     "' and download is disabled.");
    }
    Logging::info("[ModelDownloader] Downloading " + std::to_string(patterns.size()) + " model(s) from " +
                  config_.modelRepo + "...");
    fs::path downloaded = client(downloadBase, std::nullopt).snapshot(repo(), config_.revision, patterns,
                                                                      progressCallback, stop);
    Logging::info("[ModelDownloader] Download complete: " + downloaded.string());
    return downloaded;
}

std::vector<std::string> ModelDownloader::fetchFilenames(const std::vector<std::string>& patterns,
                                                         const std::optional<fs::path>& downloadBase,
                                                         std::stop_token stop) const {
    return client(downloadBase, std::nullopt).getFilenames(repo(), config_.revision, patterns, stop);
}

}  // namespace hollowfen

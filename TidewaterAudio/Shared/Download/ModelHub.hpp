#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "Platform/CoreML/MLModel.hpp"
#include "TidewaterAudio/Repo.hpp"
#include "TidewaterAudio/Shared/Download/DownloadProgress.hpp"
#include "TidewaterAudio/Shared/Download/HubSession.hpp"

namespace tidewater {

// Turns a repository, bundle names and a models folder into loaded models:
// checks the cache by name, downloads what is missing, loads every bundle and
// repairs a damaged cache once. `session` nullptr means the shared hub session.
class ModelHub {
public:
    using Models = std::map<std::string, std::shared_ptr<platform::coreml::MLModel>>;

    // Fetches the repository's required files into directory / folderName.
    static void download(Repo repo, const std::filesystem::path& directory,
                         const std::optional<std::string>& variant = std::nullopt,
                         const std::set<std::string>& additionalModelNames = {},
                         const DownloadProgressHandler& progressHandler = {}, const HubSession* session = nullptr,
                         std::stop_token stop = {});
    // Fetches every file under one folder of the repository into `target`,
    // under its full repository path.
    static void downloadSubdirectory(Repo repo, const std::string& subdirectory, const std::filesystem::path& target,
                                     const DownloadProgressHandler& progressHandler = {},
                                     const std::function<bool(const std::string&)>& shouldSkip = {},
                                     const HubSession* session = nullptr, std::stop_token stop = {});
    // At most two attempts: a failure a fresh download can mend purges the
    // repository folder once; an operation the executor lacks, a refused
    // address or path, offline mode and cancellation keep the cache.
    static Models loadModels(Repo repo, const std::vector<std::string>& modelNames,
                             const std::filesystem::path& directory, platform::coreml::MLComputeUnits computeUnits,
                             const std::optional<std::string>& variant = std::nullopt,
                             const DownloadProgressHandler& progressHandler = {}, const HubSession* session = nullptr,
                             std::stop_token stop = {});

    static std::string fetchFile(const std::string& url, const std::string& description, int maxAttempts,
                                 double minBackoff, const HubSession* session = nullptr, std::stop_token stop = {});
    // One request with the token (for the hub's own origin only); the answer
    // as it is, without a status check or retry.
    static HubSession::Reply fetchWithAuth(const std::string& url, const HubSession* session = nullptr,
                                           std::stop_token stop = {});

    // One attempt without any repair: callers that bound their own retries
    // across several loads use it with freshDownloadCanMend.
    static Models loadModelsOnce(Repo repo, const std::vector<std::string>& modelNames,
                                 const std::filesystem::path& directory, platform::coreml::MLComputeUnits computeUnits,
                                 const std::optional<std::string>& variant = std::nullopt,
                                 const DownloadProgressHandler& progressHandler = {},
                                 const HubSession* session = nullptr, std::stop_token stop = {});
    // False for an operation the executor lacks or a refused address or path.
    static bool freshDownloadCanMend(const std::exception_ptr& error);

    static const HubSession& session();
    static bool offlineMode();
    static void setOfflineMode(bool on);

    static void clearCache(Repo repo, const std::filesystem::path& directory);
    static void clearAllCaches();
};

}  // namespace tidewater

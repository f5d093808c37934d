#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "HollowfenCore/Hub/HubApi.hpp"
#include "HollowfenCore/Models/ModelInfo.hpp"
#include "HollowfenCore/Models/ModelState.hpp"

namespace hollowfen {

struct ModelDownloadConfig {
    std::optional<std::string> downloadBase;  // a folder path; absent = the client's default
    std::string modelRepo;                    // "owner/name"
    std::optional<std::string> modelToken;    // absent = the client's own discovery
    std::optional<std::string> modelFolder;   // a folder that already holds the models
    bool useBackgroundSession = false;
    std::string endpoint;
    std::string revision;
};

// Turns a request for a model into a local model file, looking in a given
// model folder, then the local copy of the repository, then (when allowed)
// the hub. Every call makes its own client, so one downloader may serve
// several threads. Calls block; long ones take a stop token.
class ModelDownloader {
public:
    using StateCallback = std::function<void(ModelState)>;

    explicit ModelDownloader(ModelDownloadConfig config, HubApi::Connection connection = HubApi::Connection::standard());
    ModelDownloader(const std::string& endpoint, const std::string& repoName, std::optional<std::string> modelToken,
                    const std::string& revision, bool useBackgroundSession);
    virtual ~ModelDownloader() = default;

    const ModelDownloadConfig& config() const { return config_; }

    // The local repository folder once the model's files are there. Offline,
    // only the local copy is looked at.
    virtual std::filesystem::path downloadModel(const ModelInfo& modelInfo,
                                                const std::optional<std::filesystem::path>& downloadBase = std::nullopt,
                                                std::optional<bool> useOfflineMode = std::nullopt,
                                                std::stop_token stop = {}) const;
    virtual std::filesystem::path localRepoLocation(const std::optional<std::filesystem::path>& downloadBase) const;
    virtual std::filesystem::path resolveModel(const std::string& name, const ModelInfo& info,
                                               const std::optional<std::filesystem::path>& modelFolder,
                                               const std::optional<std::filesystem::path>& downloadBase,
                                               bool download, const StateCallback& modelStateCallback = {},
                                               std::stop_token stop = {}) const;
    virtual std::string resolveModelPath(const std::string& name, const ModelInfo& info,
                                         const std::optional<std::filesystem::path>& modelFolder,
                                         const std::optional<std::filesystem::path>& downloadBase, bool download,
                                         const StateCallback& modelStateCallback = {}, std::stop_token stop = {}) const;
    virtual std::filesystem::path resolveRepo(const std::vector<std::string>& patterns,
                                              const std::optional<std::filesystem::path>& downloadBase, bool download,
                                              const HubProgressHandler& progressCallback = {},
                                              std::stop_token stop = {}) const;
    virtual std::vector<std::string> fetchFilenames(const std::vector<std::string>& patterns,
                                                    const std::optional<std::filesystem::path>& downloadBase,
                                                    std::stop_token stop = {}) const;
    virtual std::optional<std::filesystem::path> modelURLIfExists(const std::filesystem::path& folder,
                                                                  const std::string& name) const;

private:
    HubApi client(const std::optional<std::filesystem::path>& downloadBase, std::optional<bool> offline) const;
    HubRepo repo() const;
    bool isPresentLocally(const std::filesystem::path& folder, const std::string& pattern) const;

    ModelDownloadConfig config_;
    HubApi::Connection connection_;
};

}  // namespace hollowfen

#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "AudioCommon/Download/HubAccessPolicy.hpp"
#include "Platform/Http/HttpTransport.hpp"

namespace audiocommon {

// How the client reaches the hub; the defaults are the shipped ones.
struct HubConnection {
    std::shared_ptr<platform::http::HttpTransport> transport;  // none: libcurl
    std::shared_ptr<const HubAccessPolicy> policy;             // none: the standard policy
};

// The package's model-hub client: lists a repository's files, fetches those
// that match shell-style patterns into a folder, and reports the completed
// fraction. Its token comes from HF_TOKEN, HUGGING_FACE_HUB_TOKEN or
// HUGGINGFACEHUB_API_TOKEN and goes only to the hub's own origin; it is never logged.
class HubClient {
public:
    using Progress = std::function<void(double fraction)>;

    HubClient(std::filesystem::path downloadBase, std::optional<bool> offline, HubConnection connection = {});

    // downloadBase/models/<id>.
    std::filesystem::path repositoryFolder(const std::string& modelId) const;

    // Fetches every file of the repository at `revision` whose name matches a
    // pattern into `destination`, under its path in the repository. Offline,
    // it only checks that `destination` already holds what the patterns ask
    // for. Throws DownloadError (invalidRemoteFileName for a name that would
    // leave the folder), the HTTP layer's errors, FileError, or CancelledError.
    void snapshot(const std::string& modelId, const std::string& revision, const std::vector<std::string>& patterns,
                  const std::filesystem::path& destination, const Progress& progress, std::stop_token stop) const;

private:
    std::vector<std::string> listFiles(const std::string& modelId, const std::string& revision,
                                       std::stop_token stop) const;
    void fetch(const std::string& url, const std::filesystem::path& file, const std::function<void(double)>& progress,
               std::stop_token stop) const;
    void checkOffline(const std::vector<std::string>& patterns, const std::filesystem::path& destination) const;
    platform::http::HttpRequest prepare(const std::string& url) const;
    platform::http::HttpResponseHead send(platform::http::HttpRequest request,
                                          const platform::http::HttpHandlers& handlers, std::stop_token stop) const;

    std::filesystem::path downloadBase_;
    std::optional<bool> offline_;
    std::shared_ptr<platform::http::HttpTransport> transport_;
    std::shared_ptr<const HubAccessPolicy> policy_;
};

}  // namespace audiocommon

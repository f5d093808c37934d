#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "HollowfenCore/Hub/HubEndpointPolicy.hpp"
#include "HollowfenCore/Hub/HubProgress.hpp"
#include "HollowfenCore/Hub/HubRepo.hpp"
#include "HollowfenCore/Hub/HubRequester.hpp"
#include "Platform/Http/HttpTransport.hpp"

namespace hollowfen {

// The client for model repositories on the hub: lists a repository's files
// at a revision, brings matching files into the repository's local copy and
// says where that copy lives. Every name the hub gives is checked before it
// becomes a path (HubPathRules); the token only reaches the endpoint's host.
class HubApi {
public:
    struct Settings {
        std::optional<std::filesystem::path> downloadBase;  // default: ~/Documents/huggingface
        std::optional<std::string> hfToken;                  // default: from the environment (HF_TOKEN …)
        std::optional<std::string> endpoint;                 // default: HF_ENDPOINT, else the public hub
        bool useBackgroundSession = false;                   // kept for callers; transfers run on the caller's thread
        // true: the local copy only; false: always the hub; unset: the hub,
        // and the local copy when the hub cannot be reached.
        std::optional<bool> useOfflineMode;
    };

    // What requests go through. The program uses the standard one; tests
    // bring a policy that lets plain http reach their loopback hub.
    struct Connection {
        std::shared_ptr<platform::http::HttpTransport> transport;
        std::shared_ptr<const HubEndpointPolicy> policy;
        static Connection standard();
    };

    static constexpr std::size_t maxListingBytes = 32u << 20;
    static constexpr std::uint64_t maxFileBytes = 64ull << 30;

    explicit HubApi(Settings settings, Connection connection = Connection::standard());

    const std::filesystem::path& downloadBase() const { return downloadBase_; }
    const std::string& endpoint() const { return requester_.endpoint(); }

    // download base / type / owner / name; nothing on disk is touched.
    // Throws HubError for an unsafe repository id.
    std::filesystem::path localRepoLocation(const HubRepo& repo) const;

    // The repository's file paths at `revision`: all of them in the listing's
    // order without globs, else each path matching at least one glob, once.
    std::vector<std::string> getFilenames(const HubRepo& repo, const std::string& revision,
                                          const std::vector<std::string>& globs, std::stop_token stop = {}) const;

    // Brings every matching file into the local copy and returns its folder.
    // Offline it only checks that the recorded files are there and intact.
    std::filesystem::path snapshot(const HubRepo& repo, const std::string& revision,
                                   const std::vector<std::string>& globs, const HubProgressHandler& progress = {},
                                   std::stop_token stop = {}) const;

    // The recorded files of the local copy that match at least one glob (all
    // without globs), without asking the hub.
    std::vector<std::string> localFilenames(const HubRepo& repo, const std::vector<std::string>& globs) const;

private:
    struct ListedFile {
        std::string path;
        std::optional<std::string> sha256;
    };
    struct Listing {
        std::string commit;
        std::vector<ListedFile> files;
    };

    Listing fetchListing(const HubRepo& repo, const std::string& revision, std::stop_token stop) const;
    std::filesystem::path onlineSnapshot(const HubRepo& repo, const std::string& revision, const Listing& listing,
                                         const std::vector<std::string>& globs, const HubProgressHandler& progress,
                                         std::stop_token stop) const;
    std::filesystem::path offlineSnapshot(const HubRepo& repo, const std::vector<std::string>& globs) const;
    void downloadFile(const HubRepo& repo, const std::string& revision, const std::string& commit,
                      const ListedFile& file, const std::function<void(double)>& fraction,
                      std::stop_token stop) const;
    std::string fileURL(const HubRepo& repo, const std::string& revision, const std::string& path) const;

    std::filesystem::path downloadBase_;
    std::optional<bool> useOfflineMode_;
    HubRequester requester_;
};

}  // namespace hollowfen

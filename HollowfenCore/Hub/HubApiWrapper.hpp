#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "HollowfenCore/Hub/HubApi.hpp"
#include "HollowfenCore/Hub/HubProgress.hpp"
#include "HollowfenCore/Hub/HubRepo.hpp"

namespace hollowfen {

// The one door through which the Whisper package reaches the hub: one
// configured client, which decides by itself whether to work offline.
// Immutable, so it may be used from several threads at once.
class HubApiWrapper {
public:
    using RepoType = HubRepoType;
    using Repo = HubRepo;

    explicit HubApiWrapper(std::optional<std::filesystem::path> downloadBase = std::nullopt,
                           std::optional<std::string> hfToken = std::nullopt,
                           std::optional<std::string> endpoint = std::nullopt, bool useBackgroundSession = false,
                           HubApi::Connection connection = HubApi::Connection::standard());

    // A wrapper with every setting at its default.
    static const HubApiWrapper& shared();

    // Every failure of the client passes through unchanged.
    std::vector<std::string> getFilenames(const Repo& repo, const std::string& revision,
                                          const std::vector<std::string>& globs, std::stop_token stop = {}) const;
    std::filesystem::path snapshot(const Repo& repo, const std::string& revision,
                                   const std::vector<std::string>& globs, const HubProgressHandler& progress = {},
                                   std::stop_token stop = {}) const;
    std::filesystem::path localRepoLocation(const Repo& repo) const;

    // The client, for the tokenizer factory's configuration reading.
    const HubApi& impl() const { return *impl_; }

private:
    std::shared_ptr<const HubApi> impl_;
};

}  // namespace hollowfen

#include "HollowfenCore/Hub/HubApiWrapper.hpp"

namespace hollowfen {

HubApiWrapper::HubApiWrapper(std::optional<std::filesystem::path> downloadBase, std::optional<std::string> hfToken,
                             std::optional<std::string> endpoint, bool useBackgroundSession,
                             HubApi::Connection connection)
    : impl_(std::make_shared<const HubApi>(
          HubApi::Settings{std::move(downloadBase), std::move(hfToken), std::move(endpoint), useBackgroundSession,
                           std::nullopt},
          std::move(connection))) {}

const HubApiWrapper& HubApiWrapper::shared() {
    static const HubApiWrapper instance;
    return instance;
}

std::vector<std::string> HubApiWrapper::getFilenames(const Repo& repo, const std::string& revision,
                                                     const std::vector<std::string>& globs,
                                                     std::stop_token stop) const {
    return impl_->getFilenames(repo, revision, globs, stop);
}

std::filesystem::path HubApiWrapper::snapshot(const Repo& repo, const std::string& revision,
                                              const std::vector<std::string>& globs,
                                              const HubProgressHandler& progress, std::stop_token stop) const {
    return impl_->snapshot(repo, revision, globs, progress, stop);
}

std::filesystem::path HubApiWrapper::localRepoLocation(const Repo& repo) const {
    return impl_->localRepoLocation(repo);
}

}  // namespace hollowfen

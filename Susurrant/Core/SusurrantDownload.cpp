#include <fmt/format.h>

#include <set>

#include "HollowfenCore/Hub/HubError.hpp"
#include "HollowfenCore/Logging/Logging.hpp"
#include "Platform/Concurrency/Cancellation.hpp"
#include "Susurrant/Core/Susurrant.hpp"

namespace susurrant {

using hollowfen::Logging;

namespace {

std::string repoText(const hollowfen::HubRepo& repo) {
    return "Repo(id: \"" + repo.id + "\", type: " + hollowfen::rawValue(repo.type) + ")";
}

std::string progressText(const hollowfen::HubProgress& progress) {
    return fmt::format("<Progress: {} of {} completed ({:.2f})>", progress.completedUnitCount, progress.totalUnitCount,
                       progress.fractionCompleted);
}

// The top-level folders of the paths.
std::set<std::string> foldersOf(const std::vector<std::string>& paths) {
    std::set<std::string> folders;
    for (const std::string& path : paths) folders.insert(path.substr(0, path.find('/')));
    return folders;
}

// The top-level folders holding files that match the glob.
std::set<std::string> matchingFolders(const hollowfen::HubApiWrapper& hubApi, const hollowfen::HubRepo& repo,
                                      const std::string& glob, std::stop_token stop) {
    Logging::debug("Searching for models matching \"" + glob + "\" in " + repoText(repo));
    return foldersOf(hubApi.getFilenames(repo, "main", {glob}, stop));
}

// The two searches of a variant's folder, in the order they are tried.
std::vector<std::string> variantGlobs(const std::string& variant) {
    return {"*" + variant + "/*", "*openai*" + variant + "/*"};
}

std::string countWord(const std::set<std::string>& folders) { return folders.size() > 1 ? "Multiple" : "No"; }

}  // namespace

std::filesystem::path Susurrant::download(const std::string& variant, const HubAccess& hub, bool useBackgroundSession,
                                          const std::string& from, const DownloadProgressCallback& progressCallback,
                                          std::stop_token stop) {
    const hollowfen::HubApiWrapper hubApi = hub.wrapper(useBackgroundSession);
    const hollowfen::HubRepo repo{from, hollowfen::HubRepoType::models};
    try {
        const std::vector<std::string> globs = variantGlobs(variant);
        std::string glob = globs[0];
        std::set<std::string> folders = matchingFolders(hubApi, repo, glob, stop);
        if (folders.size() != 1) {
            Logging::debug(countWord(folders) + " models found matching \"" + glob + "\"");
            glob = globs[1];
            folders = matchingFolders(hubApi, repo, glob, stop);
            if (folders.size() != 1) {
                throw WhisperError::modelsUnavailable(countWord(folders) + " models found matching \"" + glob +
                                                      "\" in " + repoText(repo));
            }
        }
        const std::string folder = *folders.begin();
        Logging::debug("Downloading model " + folder + "...");
        // The glob, not the folder, selects what is fetched.
        const std::filesystem::path local = hubApi.snapshot(
            repo, "main", {glob},
            [&](const hollowfen::HubProgress& progress) {
                Logging::debug(progressText(progress));
                if (progressCallback) progressCallback(progress);
            },
            stop);
        return local / folder;
    } catch (const std::exception& error) {
        Logging::debug(error.what());
        throw;
    }
}

std::optional<std::filesystem::path> Susurrant::localModelFolder(const std::string& variant, const HubAccess& hub,
                                                                 const std::string& from) {
    // The client's own offline check: every recorded file there, with its
    // recorded size and checksum.
    const hollowfen::HubApi local(hollowfen::HubApi::Settings{hub.downloadBase, hub.token, hub.endpoint, false, true},
                                  hub.connection);
    const hollowfen::HubRepo repo{from, hollowfen::HubRepoType::models};
    for (const std::string& glob : variantGlobs(variant)) {
        const std::set<std::string> folders = foldersOf(local.localFilenames(repo, {glob}));
        if (folders.size() != 1) continue;
        try {
            return local.snapshot(repo, "main", {glob}) / *folders.begin();
        } catch (const hollowfen::HubError& error) {
            Logging::debug(error.what());
            return std::nullopt;
        }
    }
    return std::nullopt;
}

void Susurrant::setupModels(const std::optional<std::string>& model,
                            const std::optional<std::filesystem::path>& downloadBase,
                            const std::optional<std::string>& modelRepo, const std::optional<std::string>& modelToken,
                            const std::optional<std::string>& modelFolder, bool download,
                            const std::string& remoteConfigName, const std::string& endpoint, std::stop_token stop) {
    if (modelFolder) {
        modelFolder_ = std::filesystem::path(*modelFolder);
        return;
    }
    if (!download) return;
    const std::string repo = modelRepo.value_or(SusurrantConfig::defaultModelRepo);
    const HubAccess hub = hubAccess(downloadBase, modelToken, endpoint);
    const std::string variant =
        model ? *model : recommendedRemoteModels(hub, repo, remoteConfigName, stop).defaultModel;
    try {
        modelFolder_ = Susurrant::download(variant, hub, useBackgroundDownloadSession_, repo, {}, stop);
    } catch (const platform::concurrency::CancelledError&) {
        throw;
    } catch (const std::exception& error) {
        throw WhisperError::modelsUnavailable(
            std::string("Model not found. Please check the model or repo name and try again.\nError: ") + error.what());
    }
}

}  // namespace susurrant

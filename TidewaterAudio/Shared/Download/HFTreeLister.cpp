#include "TidewaterAudio/Shared/Download/HFTreeLister.hpp"

#include <set>

#include <nlohmann/json.hpp>

#include "Platform/Http/Origin.hpp"
#include "Platform/Http/Url.hpp"
#include "TidewaterAudio/ModelRegistry.hpp"
#include "TidewaterAudio/Shared/AppLogger.hpp"
#include "TidewaterAudio/Shared/Download/CachePath.hpp"
#include "TidewaterAudio/Shared/Download/DownloadConfig.hpp"
#include "TidewaterAudio/Shared/Download/DownloadError.hpp"
#include "TidewaterAudio/Shared/Download/HFClient.hpp"

namespace tidewater {
namespace {

using nlohmann::json;

const AppLogger& logger() {
    static const AppLogger instance("HFTreeLister");
    return instance;
}

void checkSameServer(const std::string& firstPage, const std::string& nextPage) {
    const auto first = platform::http::Url::parse(firstPage);
    const auto next = platform::http::Url::parse(nextPage);
    if (!first || !next || !platform::http::sameOrigin(*first, *next)) {
        throw DownloadError::refusedURL(platform::http::redactedURL(nextPage),
                                        "the hub's next-page link points to another server than the listing");
    }
}

const json& pageEntries(const json& page) {
    if (!page.is_array()) throw DownloadError::invalidResponse();
    for (const json& entry : page) {
        if (!entry.is_object()) throw DownloadError::invalidResponse();
    }
    return page;
}

std::int64_t listedSize(const json& entry) {
    const auto size = entry.find("size");
    if (size == entry.end() || !size->is_number_integer()) return -1;
    return size->get<std::int64_t>();
}

}  // namespace

HFTreeLister::PageFetcher HFTreeLister::fetch(const HubSession& session, std::stop_token stop) {
    return [&session, stop](const std::string& url) {
        if (HFClient::offlineMode()) {
            const auto parsed = platform::http::Url::parse(url);
            throw DownloadError::networkDisabled("listTree(" + (parsed ? parsed->path : url) + ")");
        }
        platform::http::HttpRequest request;
        request.url = url;
        request.requestTimeoutSeconds = DownloadConfig::defaultConfig().timeout;
        return session.fetch(request, HubSession::Credentials::hubToken, platform::http::redactedURL(url), stop);
    };
}

std::vector<RemoteFile> HFTreeLister::listTree(const std::string& repoRemotePath, const std::string& startingAt,
                                               const Include& include, const PageFetcher& fetch) {
    CachePath::check(repoRemotePath);
    if (!startingAt.empty()) CachePath::check(startingAt);
    std::vector<RemoteFile> files;
    std::set<std::string> fetched;
    const std::string firstPage =
        ModelRegistry::apiModels(repoRemotePath, startingAt.empty() ? "tree/main" : "tree/main/" + startingAt);
    std::optional<std::string> page = firstPage;
    while (page) {
        if (fetched.contains(*page)) {
            logger().warning("Pagination cursor for " + (startingAt.empty() ? std::string("repo root") : startingAt) +
                             " repeats " + *page + "; stopping after " + std::to_string(fetched.size()) + " page(s).");
            return files;
        }
        fetched.insert(*page);
        const HubSession::Reply reply = fetch(*page);
        const int status = reply.head.status;
        if (status == 429 || status == 503) {
            throw DownloadError::rateLimited(status, "Rate limited while " +
                                                         (startingAt.empty() ? std::string("listing files")
                                                                             : "listing files in " + startingAt) +
                                                         " (HTTP " + std::to_string(status) + ")");
        }
        HFClient::validateJSONResponse(reply.body, startingAt);
        const json parsed = json::parse(reply.body);
        for (const json& entry : pageEntries(parsed)) {
            const auto path = entry.find("path");
            const auto type = entry.find("type");
            if (path == entry.end() || type == entry.end() || !path->is_string() || !type->is_string()) continue;
            const std::string entryPath = path->get<std::string>();
            CachePath::check(entryPath);
            if (*type == "directory" && include(entryPath, true)) {
                const auto nested = listTree(repoRemotePath, entryPath, include, fetch);
                files.insert(files.end(), nested.begin(), nested.end());
            } else if (*type == "file" && include(entryPath, false)) {
                files.push_back({entryPath, listedSize(entry)});
            }
        }
        page = HFClient::nextPageURL(reply.head);
        if (page) checkSameServer(firstPage, *page);
    }
    return files;
}

}  // namespace tidewater

#include "HollowfenCore/Hub/HubApi.hpp"

#include <fstream>
#include <set>
#include <system_error>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "HollowfenCore/Hub/HubDefaults.hpp"
#include "HollowfenCore/Hub/HubError.hpp"
#include "HollowfenCore/Hub/HubLocalCopy.hpp"
#include "HollowfenCore/Hub/HubPathRules.hpp"
#include "HollowfenCore/Utilities/TextUtilities.hpp"
#include "Platform/Concurrency/Cancellation.hpp"
#include "Platform/Crypto/Sha256.hpp"
#include "Platform/Http/CurlTransport.hpp"
#include "Platform/Http/HttpError.hpp"
#include "Platform/Http/UrlComponents.hpp"

namespace hollowfen {
namespace {

namespace fs = std::filesystem;
using platform::http::HttpError;
using platform::http::HttpResponseHead;

std::string encodedSegments(const std::string& path) {
    std::string encoded;
    std::size_t start = 0;
    while (true) {
        std::size_t slash = path.find('/', start);
        encoded += platform::http::percentEncodedQueryValue(path.substr(start, slash - start));
        if (slash == std::string::npos) return encoded;
        encoded += '/';
        start = slash + 1;
    }
}

// The hub cannot be reached at all, as opposed to answering badly.
bool isUnreachable(const HttpError& error) {
    switch (error.code()) {
        case HttpError::Code::cannotFindHost:
        case HttpError::Code::cannotConnectToHost:
        case HttpError::Code::timedOut:
        case HttpError::Code::networkConnectionLost: return true;
        default: return false;
    }
}

bool matchesAny(const std::string& path, const std::vector<std::string>& globs) {
    if (globs.empty()) return true;
    for (const auto& glob : globs) {
        if (!matchingGlob({path}, glob).empty()) return true;
    }
    return false;
}

[[noreturn]] void invalidListing(const HubRepo& repo, const std::string& why) {
    throw HubError(HubError::Kind::invalidResponse,
                   fmt::format("The hub's file list of {} could not be read: {}", repo.id, why));
}

[[noreturn]] void offlineFailure(const HubRepo& repo, const std::string& why) {
    throw HubError(HubError::Kind::offline,
                   fmt::format("Working offline, and the local copy of {} {}. Connect to the network and try again.",
                               repo.id, why));
}

std::optional<std::string> lfsDigest(const nlohmann::json& sibling) {
    auto lfs = sibling.find("lfs");
    if (lfs == sibling.end() || !lfs->is_object()) return std::nullopt;
    auto digest = lfs->find("sha256");
    if (digest == lfs->end() || !digest->is_string()) return std::nullopt;
    return digest->get<std::string>();
}

}  // namespace

HubApi::Connection HubApi::Connection::standard() {
    return {std::make_shared<platform::http::CurlTransport>(), HubEndpointPolicy::standard()};
}

HubApi::HubApi(Settings settings, Connection connection)
    : downloadBase_(settings.downloadBase.value_or(HubDefaults::downloadBase())),
      useOfflineMode_(settings.useOfflineMode),
      requester_(settings.endpoint.value_or(HubDefaults::endpoint()),
                 settings.hfToken ? settings.hfToken : HubDefaults::token(), std::move(connection.transport),
                 std::move(connection.policy)) {}

fs::path HubApi::localRepoLocation(const HubRepo& repo) const {
    return downloadBase_ / rawValue(repo.type) / HubPathRules::checkedRepoId(repo.id);
}

std::string HubApi::fileURL(const HubRepo& repo, const std::string& revision, const std::string& path) const {
    std::string prefix = repo.type == HubRepoType::models ? "" : fmt::format("/{}", rawValue(repo.type));
    return fmt::format("{}{}/{}/resolve/{}/{}", endpoint(), prefix, repo.id,
                       platform::http::percentEncodedQueryValue(revision), encodedSegments(path));
}

HubApi::Listing HubApi::fetchListing(const HubRepo& repo, const std::string& revision, std::stop_token stop) const {
    HubPathRules::checkedRepoId(repo.id);
    std::string url = fmt::format("{}/api/{}/{}/revision/{}?blobs=true", endpoint(), rawValue(repo.type), repo.id,
                                  platform::http::percentEncodedQueryValue(revision));
    std::string body;
    requester_.get(url, nullptr,
                   [&](std::string_view bytes) {
                       if (body.size() + bytes.size() > maxListingBytes) invalidListing(repo, "it is too large.");
                       body.append(bytes);
                   },
                   stop);
    auto json = nlohmann::json::parse(body, nullptr, false);
    if (!json.is_object() || !json.contains("siblings") || !json["siblings"].is_array()) {
        invalidListing(repo, "it has no file entries.");
    }
    Listing listing;
    if (auto sha = json.find("sha"); sha != json.end() && sha->is_string()) listing.commit = sha->get<std::string>();
    // Every name is checked before any file is written, so one bad entry
    // stops the whole snapshot rather than part of it.
    for (const auto& sibling : json["siblings"]) {
        if (!sibling.is_object() || !sibling.contains("rfilename") || !sibling["rfilename"].is_string()) {
            invalidListing(repo, "an entry has no file name.");
        }
        std::string path = sibling["rfilename"].get<std::string>();
        HubPathRules::checkedRepoPath(path);
        listing.files.push_back({path, lfsDigest(sibling)});
    }
    return listing;
}

std::vector<std::string> HubApi::getFilenames(const HubRepo& repo, const std::string& revision,
                                              const std::vector<std::string>& globs, std::stop_token stop) const {
    std::vector<std::string> names;
    for (const auto& file : fetchListing(repo, revision, stop).files) {
        if (matchesAny(file.path, globs)) names.push_back(file.path);
    }
    return names;
}

std::vector<std::string> HubApi::localFilenames(const HubRepo& repo, const std::vector<std::string>& globs) const {
    std::vector<std::string> names;
    for (const auto& path : HubLocalCopy(localRepoLocation(repo)).recordedPaths()) {
        if (matchesAny(path, globs)) names.push_back(path);
    }
    return names;
}

fs::path HubApi::snapshot(const HubRepo& repo, const std::string& revision, const std::vector<std::string>& globs,
                          const HubProgressHandler& progress, std::stop_token stop) const {
    if (useOfflineMode_.value_or(false)) return offlineSnapshot(repo, globs);
    Listing listing;
    try {
        listing = fetchListing(repo, revision, stop);
    } catch (const HttpError& error) {
        if (useOfflineMode_.has_value() || !isUnreachable(error)) throw;
        return offlineSnapshot(repo, globs);
    }
    return onlineSnapshot(repo, revision, listing, globs, progress, stop);
}

fs::path HubApi::offlineSnapshot(const HubRepo& repo, const std::vector<std::string>& globs) const {
    HubLocalCopy local(localRepoLocation(repo));
    std::error_code error;
    if (!fs::is_directory(local.folder(), error)) offlineFailure(repo, "does not exist");
    bool any = false;
    for (const auto& path : localFilenames(repo, globs)) {
        auto record = local.record(path);
        if (!record || !local.isIntact(path, *record)) offlineFailure(repo, "is incomplete (" + path + ")");
        any = true;
    }
    if (!any) offlineFailure(repo, "holds none of the files asked for");
    return local.folder();
}

fs::path HubApi::onlineSnapshot(const HubRepo& repo, const std::string& revision, const Listing& listing,
                                const std::vector<std::string>& globs, const HubProgressHandler& progress,
                                std::stop_token stop) const {
    HubLocalCopy local(localRepoLocation(repo));
    std::vector<const ListedFile*> wanted;
    for (const auto& file : listing.files) {
        if (matchesAny(file.path, globs)) wanted.push_back(&file);
    }
    HubProgress overall{static_cast<std::int64_t>(wanted.size()), 0, wanted.empty() ? 1.0 : 0.0};
    auto report = [&](double share) {
        overall.fractionCompleted = (static_cast<double>(overall.completedUnitCount) + share) /
                                    static_cast<double>(std::max<std::int64_t>(overall.totalUnitCount, 1));
        if (progress) progress(overall);
    };
    for (const ListedFile* file : wanted) {
        platform::concurrency::throwIfStopped(stop);
        auto record = local.record(file->path);
        bool current = record && !listing.commit.empty() && record->commit == listing.commit &&
                       local.isIntact(file->path, *record);
        if (!current) downloadFile(repo, revision, listing.commit, *file, report, stop);
        ++overall.completedUnitCount;
        report(0);
    }
    return local.folder();
}

void HubApi::downloadFile(const HubRepo& repo, const std::string& revision, const std::string& commit,
                          const ListedFile& file, const std::function<void(double)>& fraction,
                          std::stop_token stop) const {
    HubLocalCopy local(localRepoLocation(repo));
    const fs::path target = local.filePath(file.path);
    const fs::path incomplete = local.incompletePath(file.path);
    auto fail = [&](HubError::Kind kind, const std::string& why) {
        std::error_code ignored;
        fs::remove(incomplete, ignored);
        throw HubError(kind, fmt::format("Downloading {} from {} failed: {}", file.path, repo.id, why));
    };
    std::error_code error;
    fs::create_directories(incomplete.parent_path(), error);
    std::ofstream out(incomplete, std::ios::binary | std::ios::trunc);
    if (error || !out) fail(HubError::Kind::fileSystem, "the file could not be created in " + local.folder().string());

    std::optional<std::uint64_t> expected;
    std::uint64_t written = 0;
    auto onHead = [&](const HttpResponseHead& head) {
        auto length = platform::http::headerValue(head.headers, "Content-Length");
        if (!length) return;
        expected = std::strtoull(length->c_str(), nullptr, 10);
        if (*expected > maxFileBytes) fail(HubError::Kind::invalidResponse, "the file is larger than allowed.");
    };
    auto onBody = [&](std::string_view bytes) {
        written += bytes.size();
        if (written > maxFileBytes || (expected && written > *expected)) {
            fail(HubError::Kind::invalidResponse, "the hub sent more than the file's announced size.");
        }
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (expected && *expected > 0) fraction(static_cast<double>(written) / static_cast<double>(*expected));
    };
    try {
        requester_.get(fileURL(repo, revision, file.path), onHead, onBody, stop);
    } catch (...) {
        std::error_code ignored;
        fs::remove(incomplete, ignored);
        throw;
    }
    out.close();
    if (!out) fail(HubError::Kind::fileSystem, "the file could not be written.");
    if (expected && written != *expected) fail(HubError::Kind::invalidResponse, "the transfer ended early.");
    std::string digest = platform::crypto::sha256HexOfFile(incomplete).value_or("");
    if (file.sha256 && !platform::crypto::sameHexDigest(digest, *file.sha256)) {
        fail(HubError::Kind::invalidResponse, "its checksum differs from the one the hub lists.");
    }
    fs::create_directories(target.parent_path(), error);
    if (!error) fs::rename(incomplete, target, error);
    if (error) fail(HubError::Kind::fileSystem, "it could not be moved into " + local.folder().string());
    local.writeRecord(file.path, {commit, digest, written});
}

}  // namespace hollowfen

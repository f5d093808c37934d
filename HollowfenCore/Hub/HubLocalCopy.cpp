#include "HollowfenCore/Hub/HubLocalCopy.hpp"

#include <algorithm>
#include <system_error>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "HollowfenCore/Hub/HubError.hpp"
#include "HollowfenCore/Hub/HubPathRules.hpp"
#include "Platform/Crypto/Sha256.hpp"
#include "Platform/Files/FileIO.hpp"

namespace hollowfen {
namespace {

namespace fs = std::filesystem;
constexpr std::uintmax_t maxRecordBytes = 64 * 1024;
const std::string metadataSuffix = ".metadata";

}  // namespace

HubLocalCopy::HubLocalCopy(fs::path repoFolder) : folder_(std::move(repoFolder)) {}

fs::path HubLocalCopy::bookkeepingFolder() const { return folder_ / ".cache" / "huggingface" / "download"; }

fs::path HubLocalCopy::filePath(const std::string& relativePath) const {
    return folder_ / HubPathRules::checkedRepoPath(relativePath);
}

fs::path HubLocalCopy::metadataPath(const std::string& relativePath) const {
    return bookkeepingFolder() / (HubPathRules::checkedRepoPath(relativePath).string() + metadataSuffix);
}

fs::path HubLocalCopy::incompletePath(const std::string& relativePath) const {
    return bookkeepingFolder() / (HubPathRules::checkedRepoPath(relativePath).string() + ".incomplete");
}

std::optional<HubLocalCopy::Record> HubLocalCopy::record(const std::string& relativePath) const {
    const fs::path path = metadataPath(relativePath);
    std::error_code error;
    if (!fs::is_regular_file(path, error) || fs::file_size(path, error) > maxRecordBytes || error) return std::nullopt;
    try {
        auto json = nlohmann::json::parse(platform::files::readFile(path));
        return Record{json.at("commit").get<std::string>(), json.at("sha256").get<std::string>(),
                      json.at("size").get<std::uint64_t>()};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void HubLocalCopy::writeRecord(const std::string& relativePath, const Record& record) const {
    const fs::path path = metadataPath(relativePath);
    nlohmann::json json{{"commit", record.commit}, {"sha256", record.sha256}, {"size", record.size}};
    try {
        platform::files::createFolders(path.parent_path());
        platform::files::writeFileAtomically(path, json.dump());
    } catch (const std::exception& error) {
        throw HubError(HubError::Kind::fileSystem,
                       fmt::format("Could not record the download of {}: {}", relativePath, error.what()));
    }
}

std::vector<std::string> HubLocalCopy::recordedPaths() const {
    std::vector<std::string> paths;
    const fs::path root = bookkeepingFolder();
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        std::string relative = it->path().lexically_relative(root).generic_string();
        if (!it->is_regular_file() || !relative.ends_with(metadataSuffix)) continue;
        paths.push_back(relative.substr(0, relative.size() - metadataSuffix.size()));
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

bool HubLocalCopy::isIntact(const std::string& relativePath, const Record& record) const {
    const fs::path path = filePath(relativePath);
    std::error_code error;
    if (!fs::is_regular_file(path, error) || fs::file_size(path, error) != record.size || error) return false;
    auto digest = platform::crypto::sha256HexOfFile(path);
    return digest && platform::crypto::sameHexDigest(*digest, record.sha256);
}

}  // namespace hollowfen

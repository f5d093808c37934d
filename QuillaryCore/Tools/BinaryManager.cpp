#include "QuillaryCore/Tools/BinaryManager.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <elf.h>

#include <fstream>
#include <sstream>

#include "Platform/Crypto/Sha256.hpp"
#include "Platform/Http/HttpError.hpp"
#include "Platform/Http/HttpRequest.hpp"
#include "Platform/System/MachineInfo.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Security/URLSafety.hpp"
#include "QuillaryCore/Tools/HardenedArguments.hpp"

namespace quillary {
namespace {

constexpr const char* kComponent = "BinaryManager";
constexpr double kVersionTimeoutSeconds = 30;
constexpr double kDownloadRequestTimeoutSeconds = 60;
constexpr double kDownloadResourceTimeoutSeconds = 1800;

bool isExecutable(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

void removeQuietly(const std::filesystem::path& file) {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

std::string trimmedHorizontal(std::string_view text) {
    size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string_view::npos) return "";
    return std::string(text.substr(begin, text.find_last_not_of(" \t\r") - begin + 1));
}

std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> result;
    while (true) {
        size_t end = text.find_first_of("\r\n");
        result.push_back(text.substr(0, end));
        if (end == std::string_view::npos) return result;
        text.remove_prefix(end + 1);
    }
}

std::vector<std::string> words(std::string_view line) {
    std::vector<std::string> pieces;
    std::istringstream in{std::string(line)};
    for (std::string word; in >> word;) pieces.push_back(word);
    return pieces;
}

// Dotted numeric versions ("2023.03.04", "2025.02.19.1"), piece by piece.
bool isOlder(const std::string& version, const std::string& minimum) {
    std::istringstream a(version);
    std::istringstream b(minimum);
    std::string x;
    std::string y;
    while (true) {
        bool moreA = static_cast<bool>(std::getline(a, x, '.'));
        bool moreB = static_cast<bool>(std::getline(b, y, '.'));
        if (!moreA && !moreB) return false;
        long left = moreA ? std::atol(x.c_str()) : 0;
        long right = moreB ? std::atol(y.c_str()) : 0;
        if (left != right) return left < right;
    }
}

}  // namespace

BinaryManager::BinaryManager(std::filesystem::path binDir, Subprocess subprocess, BinaryManagerOptions options)
    : binDir_(std::move(binDir)), subprocess_(subprocess), options_(std::move(options)) {}

std::optional<std::filesystem::path> installedToolResourceDir() {
    auto dir = platform::system::executableDir();
    if (!dir) return std::nullopt;
    return dir->parent_path() / "share" / "quillary";
}

std::optional<std::filesystem::path> BinaryManager::bundledExecutable(ManagedTool tool) const {
    if (!options_.resourceDir) return std::nullopt;
    auto path = *options_.resourceDir / "tools" / rawValue(tool) / rawValue(tool);
    if (!isExecutable(path) || !matchesCurrentArch(path)) return std::nullopt;
    return path;
}

std::optional<std::filesystem::path> BinaryManager::resolvedPath(ManagedTool tool) const {
    if (tool == ManagedTool::ytDlp || tool == ManagedTool::reelpull) {
        if (auto bundled = bundledExecutable(tool)) {
            Log::info(kComponent, "BinaryManager: " + rawValue(tool) + " resolved to bundled onedir (fast path)",
                      {{"path", bundled->string()}});
            return bundled;
        }
    }
    if (auto managed = managedPath(tool); isExecutable(managed)) {
        if (tool == ManagedTool::ytDlp) {
            Log::info(kComponent, "BinaryManager: yt-dlp resolved to managed download", {{"path", managed.string()}});
        }
        return managed;
    }
    if (tool == ManagedTool::ffmpeg || tool == ManagedTool::ffprobe) {
        for (const auto& dir : options_.systemDirs) {
            if (auto candidate = dir / rawValue(tool); isExecutable(candidate)) return candidate;
        }
    }
    return std::nullopt;
}

std::vector<ManagedTool> BinaryManager::requiredToolsMissing() const {
    std::vector<ManagedTool> missing;
    for (ManagedTool tool : {ManagedTool::ytDlp, ManagedTool::ffmpeg, ManagedTool::ffprobe}) {
        if (!isInstalled(tool)) missing.push_back(tool);
    }
    return missing;
}

std::optional<std::string> BinaryManager::version(ManagedTool tool, std::stop_token stop) const {
    auto path = resolvedPath(tool);
    if (!path) return std::nullopt;
    SubprocessResult result = subprocess_.run(*path, {versionArgument(tool)}, kVersionTimeoutSeconds, std::nullopt, stop);
    return parseVersion(result.stdout + result.stderr, tool);
}

std::optional<std::string> BinaryManager::parseVersion(std::string_view toolOutput, ManagedTool tool) {
    for (std::string_view line : lines(toolOutput)) {
        if (tool == ManagedTool::ytDlp || tool == ManagedTool::reelpull) {
            std::string text = trimmedHorizontal(line);
            if (!text.empty()) return text;
            continue;
        }
        std::vector<std::string> pieces = words(line);
        for (size_t i = 0; i + 1 < pieces.size(); ++i) {
            if (pieces[i] == "version") return pieces[i + 1];
        }
    }
    return std::nullopt;
}

std::filesystem::path BinaryManager::usableYtDlp(std::stop_token stop) const {
    auto path = resolvedPath(ManagedTool::ytDlp);
    if (!path) throw BinaryManagerError::notInstalled(ManagedTool::ytDlp);
    std::string found = version(ManagedTool::ytDlp, stop).value_or("unknown");
    if (found == "unknown" || isOlder(found, YtDlp::minimumVersionForHardenedArgs)) {
        throw BinaryManagerError::tooOld(ManagedTool::ytDlp, found, YtDlp::minimumVersionForHardenedArgs);
    }
    return *path;
}

void BinaryManager::install(ManagedTool tool, const InstallProgress& progress, std::stop_token stop) const {
    auto pin = options_.pins.lookup(tool, machineArchitectureKey());
    if (!pin || tool == ManagedTool::reelpull) throw BinaryManagerError::toolNotManaged(tool);
    if (!pin->sha256) throw BinaryManagerError::digestUnknown(tool, pin->version);

    std::filesystem::create_directories(binDir_);
    const std::filesystem::path part = managedPath(tool).string() + ".part";
    removeQuietly(part);
    try {
        downloadWithProgress(pin->url, part, progress, stop);
        std::error_code sizeError;
        auto size = std::filesystem::file_size(part, sizeError);
        if (sizeError || size == 0) throw BinaryManagerError::downloadFailed("Downloaded file is empty (0 bytes)");
        const std::string actual = platform::crypto::sha256HexOfFile(part).value_or("");
        if (!platform::crypto::sameHexDigest(actual, *pin->sha256)) {
            Log::error(kComponent, "BinaryManager: checksum mismatch — download rejected",
                       {{"tool", rawValue(tool)}, {"expected", *pin->sha256}, {"actual", actual}});
            throw BinaryManagerError::checksumMismatch(tool, *pin->sha256, actual);
        }
        Log::info(kComponent, "BinaryManager: checksum verified", {{"tool", rawValue(tool)}, {"sha256", actual}});
        std::filesystem::permissions(part, static_cast<std::filesystem::perms>(0755));
        std::filesystem::rename(part, managedPath(tool));
    } catch (const BinaryManagerError&) {
        removeQuietly(part);
        throw;
    } catch (const std::exception& error) {
        removeQuietly(part);
        throw BinaryManagerError::downloadFailed(error.what());
    }
}

void BinaryManager::selfUpdate(ManagedTool tool, std::stop_token stop) const {
    Log::info(kComponent, "BinaryManager: re-installing pinned release (never -U)", {{"tool", rawValue(tool)}});
    install(tool, {}, stop);
}

void BinaryManager::downloadWithProgress(const std::string& url, const std::filesystem::path& destination,
                                         const InstallProgress& progress, std::stop_token stop) const {
    RedirectValidatingSession session = options_.session.value_or(URLSafety::redirectValidatingSession());
    URLSafety::safeURL(url, false, session.policy());
    std::ofstream out(destination, std::ios::binary | std::ios::trunc);
    if (!out) throw BinaryManagerError::downloadFailed("cannot write " + destination.string());
    platform::http::HttpRequest request;
    request.url = url;
    request.requestTimeoutSeconds = kDownloadRequestTimeoutSeconds;
    request.resourceTimeoutSeconds = kDownloadResourceTimeoutSeconds;
    const std::int64_t cap = options_.maxDownloadBytes;
    auto tooLarge = [cap] {
        return BinaryManagerError::downloadFailed("The file is larger than " + std::to_string(cap) + " bytes");
    };
    std::int64_t received = 0;
    std::int64_t expected = -1;
    session.fetch(request,
                  {[&](const platform::http::HttpResponseHead& head) {
                       if (auto length = platform::http::headerValue(head.headers, "Content-Length")) {
                           expected = std::atoll(length->c_str());
                       }
                       if (expected > cap) throw tooLarge();
                   },
                   [&](std::string_view bytes) {
                       if (received + static_cast<std::int64_t>(bytes.size()) > cap) throw tooLarge();
                       out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
                       if (!out) throw BinaryManagerError::downloadFailed("cannot write " + destination.string());
                       received += static_cast<std::int64_t>(bytes.size());
                       if (progress) progress(received, expected);
                       return true;
                   }},
                  stop);
    out.close();
    if (!out) throw BinaryManagerError::downloadFailed("cannot write " + destination.string());
}

std::string BinaryManager::sha256Hex(std::string_view bytes) { return platform::crypto::sha256Hex(bytes); }

bool BinaryManager::matchesCurrentArch(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char header[20] = {};
    if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return true;
    bool elf64 = header[0] == ELFMAG0 && header[1] == ELFMAG1 && header[2] == ELFMAG2 && header[3] == ELFMAG3 &&
                 header[EI_CLASS] == ELFCLASS64 && header[EI_DATA] == ELFDATA2LSB;
    if (!elf64) return true;
    unsigned machine = header[18] | (header[19] << 8);
    return machine == (machineArchitectureKey() == "arm64" ? EM_AARCH64 : EM_X86_64);
}

}  // namespace quillary

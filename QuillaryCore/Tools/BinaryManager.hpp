#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "QuillaryCore/Security/RedirectValidatingSession.hpp"
#include "QuillaryCore/Tools/BinaryManagerError.hpp"
#include "QuillaryCore/Tools/ManagedTool.hpp"
#include "QuillaryCore/Tools/Subprocess.hpp"
#include "QuillaryCore/Tools/ToolPins.hpp"

namespace quillary {

// <prefix>/share/quillary beside the running program's <prefix>/bin.
std::optional<std::filesystem::path> installedToolResourceDir();

struct BinaryManagerOptions {
    ToolPins pins = ToolPins::shipped();
    // The installation's data folder holding "tools/yt-dlp/yt-dlp" and
    // "tools/reelpull/reelpull"; nothing when there is none.
    std::optional<std::filesystem::path> resourceDir = installedToolResourceDir();
    // Searched in order for ffmpeg and ffprobe after the managed folder.
    std::vector<std::filesystem::path> systemDirs = {"/opt/homebrew/bin", "/usr/local/bin", "/opt/local/bin",
                                                     "/usr/bin"};
    // The session of tool downloads; the production session when absent.
    std::optional<RedirectValidatingSession> session;
    // A download larger than this is refused before its digest is checked:
    // well above the pinned assets, far below what would fill a disk.
    std::int64_t maxDownloadBytes = 268'435'456;
};

// Where each external tool lives, how the downloadable ones are installed
// from their pinned, digest-checked releases, and which version each is.
// Every answer is worked out afresh from the file system.
class BinaryManager {
public:
    // Bytes received so far and bytes expected (-1 while unknown).
    using InstallProgress = std::function<void(std::int64_t, std::int64_t)>;

    explicit BinaryManager(std::filesystem::path binDir, Subprocess subprocess = {},
                           BinaryManagerOptions options = {});

    std::optional<std::filesystem::path> resolvedPath(ManagedTool tool) const;
    std::filesystem::path managedPath(ManagedTool tool) const { return binDir_ / rawValue(tool); }
    bool isInstalled(ManagedTool tool) const { return resolvedPath(tool).has_value(); }
    // yt-dlp, ffmpeg, ffprobe, in that order, for those not found.
    std::vector<ManagedTool> requiredToolsMissing() const;

    // Nothing when the tool is not found; SubprocessError when it cannot run.
    std::optional<std::string> version(ManagedTool tool, std::stop_token stop = {}) const;
    static std::optional<std::string> parseVersion(std::string_view toolOutput, ManagedTool tool);
    // yt-dlp as the hardened command lines need it: notInstalled, or tooOld
    // for a release that rejects "--no-plugin-dirs".
    std::filesystem::path usableYtDlp(std::stop_token stop = {}) const;

    // Downloads the pinned release, checks its SHA-256 and moves it into the
    // managed folder in one step. Throws BinaryManagerError.
    void install(ManagedTool tool, const InstallProgress& progress = {}, std::stop_token stop = {}) const;
    // The pinned release again; a tool is never updated by its own updater.
    void selfUpdate(ManagedTool tool, std::stop_token stop = {}) const;

    static std::string sha256Hex(std::string_view bytes);
    // False only for a 64-bit ELF executable built for another processor.
    static bool matchesCurrentArch(const std::filesystem::path& file);

private:
    std::optional<std::filesystem::path> bundledExecutable(ManagedTool tool) const;
    void downloadWithProgress(const std::string& url, const std::filesystem::path& destination,
                              const InstallProgress& progress, std::stop_token stop) const;

    std::filesystem::path binDir_;
    Subprocess subprocess_;
    BinaryManagerOptions options_;
};

}  // namespace quillary

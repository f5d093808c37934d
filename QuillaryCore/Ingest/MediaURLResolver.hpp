#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Errors/Error.hpp"
#include "QuillaryCore/Security/AddressPolicy.hpp"
#include "QuillaryCore/Tools/BinaryManager.hpp"
#include "QuillaryCore/Tools/Subprocess.hpp"

namespace quillary {

struct ResolvedEntry {
    std::string id;  // never empty in what the parsers return
    std::string title;
    std::string url;
    bool operator==(const ResolvedEntry&) const = default;
};

// yt-dlp's view of a media page.
struct ResolvedMedia {
    std::string title;
    std::string uploader;
    std::string webpageURL;
    bool isPlaylist = false;
    std::vector<ResolvedEntry> entries;
    std::string thumbnail;
    bool operator==(const ResolvedMedia&) const = default;
};

class MediaURLResolverError : public platform::Error {
public:
    enum class Kind { ytDlpFailed, invalidJSON, ytDlpNotInstalled };

    static MediaURLResolverError ytDlpFailed(std::int32_t exitCode, std::string stderrText);
    // Carries the first 200 characters of what was to be parsed.
    static MediaURLResolverError invalidJSON(std::string_view text);
    static MediaURLResolverError ytDlpNotInstalled();

    Kind kind() const { return kind_; }
    std::int32_t exitCode() const { return exitCode_; }
    // The standard error of ytDlpFailed, the excerpt of invalidJSON.
    const std::string& detail() const { return detail_; }
    // The case with its exit status and detail: ytDlpFailed(1, "ERROR: …").
    std::string logDescription() const override;

private:
    MediaURLResolverError(Kind kind, std::int32_t exitCode, std::string detail, std::string message);
    Kind kind_;
    std::int32_t exitCode_;
    std::string detail_;
};

// Any address yt-dlp understands, resolved (title, uploader, page, entries)
// or cheaply listed, through yt-dlp's JSON modes.
class MediaURLResolver {
public:
    static constexpr double resolveTimeoutSeconds = 60;
    static constexpr double enumerateTimeoutSeconds = 120;

    MediaURLResolver(BinaryManager binaryManager, Subprocess subprocess = {},
                     std::shared_ptr<const AddressPolicy> policy = AddressPolicy::standard());

    // Both throw MediaURLResolverError, URLSafetyError and SubprocessError.
    ResolvedMedia resolve(const std::string& url, std::stop_token stop = {}) const;
    // A limit of 0 or less lists everything.
    std::vector<ResolvedEntry> enumerate(const std::string& url, int limit, std::stop_token stop = {}) const;

    // Throws MediaURLResolverError::invalidJSON.
    static ResolvedMedia parse(std::string_view json);
    static std::vector<ResolvedEntry> parseEnumerateOutput(std::string_view output);

private:
    std::string run(const std::string& url, std::vector<std::string> arguments, double timeoutSeconds,
                    std::stop_token stop) const;

    BinaryManager binaryManager_;
    Subprocess subprocess_;
    std::shared_ptr<const AddressPolicy> policy_;
};

}  // namespace quillary

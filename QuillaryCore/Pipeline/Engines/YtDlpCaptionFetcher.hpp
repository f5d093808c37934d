#pragma once

#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "QuillaryCore/Pipeline/Engines/CaptionFetching.hpp"
#include "QuillaryCore/Security/AddressPolicy.hpp"
#include "QuillaryCore/Security/RedirectValidatingSession.hpp"
#include "QuillaryCore/Tools/BinaryManager.hpp"
#include "QuillaryCore/Tools/Subprocess.hpp"

namespace quillary {

// A YouTube video's captions as WebVTT: a probe listing the tracks with the
// video's metadata, a direct HTTP fetch of one listed track, and downloads
// through yt-dlp. Nothing throws: every failure is an empty result, most of
// them with a warning in the log. Each yt-dlp download works in a private
// temporary folder that is removed before the call returns.
class YtDlpCaptionFetcher {
public:
    static constexpr std::int64_t maxCaptionBytes = 10'485'760;
    static constexpr double languageProbeTimeoutSeconds = 30;

    YtDlpCaptionFetcher(BinaryManager binaryManager, Subprocess subprocess,
                        std::shared_ptr<const AddressPolicy> policy = AddressPolicy::standard());

    CaptionManifest listManifest(const std::string& videoURL, double timeoutSeconds, std::stop_token stop = {}) const;
    std::vector<CaptionTrack> listTracks(const std::string& videoURL, double timeoutSeconds,
                                         std::stop_token stop = {}) const;
    std::optional<std::string> fetchTrack(const std::string& videoURL, const CaptionTrack& track,
                                          double timeoutSeconds, std::stop_token stop = {}) const;
    // `langHint` is one code or a comma-separated list; without one the
    // video's own language is probed, and "en,de" is the last resort.
    std::optional<std::string> fetch(const std::string& videoURL, bool autoCaptions,
                                     const std::optional<std::string>& langHint, double timeoutSeconds,
                                     std::stop_token stop = {}) const;

    static std::optional<std::string> fetchTrackViaHTTP(const CaptionTrack& track,
                                                        const RedirectValidatingSession& session,
                                                        double timeoutSeconds, std::stop_token stop = {});
    static CaptionManifest parseManifestLine(std::string_view line);

private:
    std::optional<std::string> checkedURL(const std::string& videoURL, const char* refusalMessage) const;
    std::optional<SubprocessResult> runYtDlp(std::vector<std::string> arguments, const std::string& url,
                                             double timeoutSeconds, std::stop_token stop) const;
    std::optional<std::string> downloadCaptions(const std::string& url, const std::string& languages,
                                                bool autoCaptions, double timeoutSeconds,
                                                std::stop_token stop) const;
    std::optional<std::string> probeLanguage(const std::string& url, std::stop_token stop) const;

    BinaryManager binaryManager_;
    Subprocess subprocess_;
    std::shared_ptr<const AddressPolicy> policy_;
};

}  // namespace quillary

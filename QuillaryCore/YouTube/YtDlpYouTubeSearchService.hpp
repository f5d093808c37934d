#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "QuillaryCore/Security/AddressPolicy.hpp"
#include "QuillaryCore/Tools/BinaryManager.hpp"
#include "QuillaryCore/Tools/Subprocess.hpp"
#include "QuillaryCore/YouTube/YouTubeSearching.hpp"
#include "QuillaryCore/YouTube/YtDlpJSON.hpp"

namespace quillary {

// YouTube search through one flat-playlist yt-dlp run per request: a results
// page filtered to channels, a "ytsearchN:" expression, or a videos tab.
class YtDlpYouTubeSearchService : public YouTubeSearching {
public:
    static constexpr double defaultTimeoutSeconds = 45;

    YtDlpYouTubeSearchService(BinaryManager binaryManager, Subprocess subprocess, double timeoutSeconds,
                              std::shared_ptr<const AddressPolicy> policy = AddressPolicy::standard());

    std::vector<YouTubeChannelHit> searchChannels(const std::string& query, int limit,
                                                  std::stop_token stop = {}) const override;
    std::vector<YouTubeVideoHit> searchVideos(const std::string& query, int limit,
                                              std::stop_token stop = {}) const override;
    std::vector<YouTubeVideoHit> latestVideos(const std::string& channelURL, int limit,
                                              std::stop_token stop = {}) const override;

    static std::vector<YouTubeChannelHit> parseChannelSearch(std::string_view output, int limit);
    static std::vector<YouTubeVideoHit> parseVideoSearch(std::string_view output, int limit);

private:
    std::optional<std::string> channelSearchURL(const std::string& query) const;
    std::optional<std::string> uploadsURL(const std::string& channelURL) const;
    std::optional<std::string> run(const std::string& target, int limit, const std::string& kind,
                                   std::stop_token stop) const;

    BinaryManager binaryManager_;
    Subprocess subprocess_;
    double timeoutSeconds_;
    std::shared_ptr<const AddressPolicy> policy_;
};

}  // namespace quillary

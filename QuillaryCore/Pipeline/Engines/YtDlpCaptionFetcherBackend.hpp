#pragma once

#include "QuillaryCore/Pipeline/Engines/YtDlpCaptionFetching.hpp"

namespace quillary {

// The production caption backend: each call finds yt-dlp afresh in the data
// folder's "bin" and fetches through the production session.
class YtDlpCaptionFetcherBackend : public YtDlpCaptionBackend {
public:
    CaptionManifest listManifest(const std::string& videoURL, std::chrono::seconds timeout,
                                 std::stop_token stop) override;
    std::optional<std::string> fetchTrackViaHTTP(const CaptionTrack& track, std::chrono::seconds timeout,
                                                 std::stop_token stop) override;
    std::optional<std::string> fetchTrack(const std::string& videoURL, const CaptionTrack& track,
                                          std::chrono::seconds timeout, std::stop_token stop) override;
};

}  // namespace quillary

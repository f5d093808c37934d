#pragma once

#include <chrono>
#include <memory>

#include "QuillaryCore/Pipeline/Engines/CaptionFetching.hpp"

namespace quillary {

// What the caption adapter needs of the YouTube resolvers' yt-dlp and HTTP
// caption functions. The production backend finds yt-dlp in the data
// folder's "bin" afresh on every call, so a tool installed while the
// application runs is picked up at once.
class YtDlpCaptionBackend {
public:
    virtual ~YtDlpCaptionBackend() = default;
    virtual CaptionManifest listManifest(const std::string& videoURL, std::chrono::seconds timeout,
                                         std::stop_token stop) = 0;
    virtual std::optional<std::string> fetchTrackViaHTTP(const CaptionTrack& track, std::chrono::seconds timeout,
                                                         std::stop_token stop) = 0;
    virtual std::optional<std::string> fetchTrack(const std::string& videoURL, const CaptionTrack& track,
                                                  std::chrono::seconds timeout, std::stop_token stop) = 0;
};

// The production CaptionFetching: a stateless adapter that gives each
// operation its fixed time-out.
class YtDlpCaptionFetching : public CaptionFetching {
public:
    static constexpr std::chrono::seconds manifestTimeout{60};
    static constexpr std::chrono::seconds trackListTimeout{15};
    static constexpr std::chrono::seconds httpTrackTimeout{15};
    static constexpr std::chrono::seconds ytDlpTrackTimeout{20};

    explicit YtDlpCaptionFetching(std::shared_ptr<YtDlpCaptionBackend> backend) : backend_(std::move(backend)) {}

    CaptionManifest listManifest(const std::string& videoURL, std::stop_token stop) const override;
    std::vector<CaptionTrack> listTracks(const std::string& videoURL, std::stop_token stop) const override;
    std::optional<std::string> fetchTrackViaHTTP(const CaptionTrack& track, std::stop_token stop) const override;
    std::optional<std::string> fetchTrack(const std::string& videoURL, const CaptionTrack& track,
                                          std::stop_token stop) const override;

private:
    std::shared_ptr<YtDlpCaptionBackend> backend_;
};

}  // namespace quillary

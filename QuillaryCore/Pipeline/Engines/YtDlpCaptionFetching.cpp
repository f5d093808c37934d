#include "QuillaryCore/Pipeline/Engines/YtDlpCaptionFetching.hpp"

namespace quillary {

CaptionManifest YtDlpCaptionFetching::listManifest(const std::string& videoURL, std::stop_token stop) const {
    return backend_->listManifest(videoURL, manifestTimeout, std::move(stop));
}

std::vector<CaptionTrack> YtDlpCaptionFetching::listTracks(const std::string& videoURL, std::stop_token stop) const {
    return backend_->listManifest(videoURL, trackListTimeout, std::move(stop)).tracks;
}

std::optional<std::string> YtDlpCaptionFetching::fetchTrackViaHTTP(const CaptionTrack& track,
                                                                   std::stop_token stop) const {
    return backend_->fetchTrackViaHTTP(track, httpTrackTimeout, std::move(stop));
}

std::optional<std::string> YtDlpCaptionFetching::fetchTrack(const std::string& videoURL, const CaptionTrack& track,
                                                            std::stop_token stop) const {
    return backend_->fetchTrack(videoURL, track, ytDlpTrackTimeout, std::move(stop));
}

}  // namespace quillary

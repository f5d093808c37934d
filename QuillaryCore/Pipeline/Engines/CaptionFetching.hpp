#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "QuillaryCore/Pipeline/Engines/CaptionTrack.hpp"
#include "QuillaryCore/YouTube/YouTubeVideoMeta.hpp"

namespace quillary {

struct CaptionManifest {
    std::optional<YouTubeVideoMeta> meta;
    std::vector<CaptionTrack> tracks;
};

// How caption manifests and tracks are obtained. Calls block; none throws:
// every failure is an empty result.
class CaptionFetching {
public:
    virtual ~CaptionFetching() = default;
    virtual CaptionManifest listManifest(const std::string& videoURL, std::stop_token stop) const = 0;
    virtual std::vector<CaptionTrack> listTracks(const std::string& videoURL, std::stop_token stop) const = 0;
    virtual std::optional<std::string> fetchTrackViaHTTP(const CaptionTrack& track, std::stop_token stop) const = 0;
    virtual std::optional<std::string> fetchTrack(const std::string& videoURL, const CaptionTrack& track,
                                                  std::stop_token stop) const = 0;
};

}  // namespace quillary

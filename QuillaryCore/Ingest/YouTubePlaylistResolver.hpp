#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "QuillaryCore/Ingest/MediaURLResolver.hpp"

namespace quillary {

struct PlaylistEntry {
    std::string videoID;
    std::string title;
    std::string url;
    bool operator==(const PlaylistEntry&) const = default;
};

// The videos of a playlist (or channel) for the add flows.
namespace YouTubePlaylistResolver {

// Throws what MediaURLResolver::enumerate throws. Without a resolver, one
// over the data folder's "bin" tools is used.
std::vector<PlaylistEntry> entries(const std::string& url, int limit,
                                   const std::optional<MediaURLResolver>& resolver = std::nullopt,
                                   std::stop_token stop = {});

}  // namespace YouTubePlaylistResolver

}  // namespace quillary

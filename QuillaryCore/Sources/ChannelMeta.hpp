#pragma once

#include <string>

namespace quillary::RSSManifest {

// The channel-level fields of a feed; each is empty when the feed has none.
struct ChannelMeta {
    std::string title;
    std::string description;  // itunes:summary, else description, else a subtitle
    std::string language;     // as written, e.g. "en-us"
    std::string artworkURL;   // itunes:image, else RSS image url, else Atom logo, else icon

    bool operator==(const ChannelMeta&) const = default;
};

}  // namespace quillary::RSSManifest

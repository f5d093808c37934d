#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace quillary {

// The values of an item or entry that the feed parser does not keep as text.
struct EntryMeta {
    std::optional<std::string> duration;
    std::optional<std::string> ytVideoId;
    std::optional<std::string> mediaGroupDescription;
    bool operator==(const EntryMeta&) const = default;
};

// A pass over the raw XML: for each `item` or `entry` (counted together from
// 0 in document order) the `itunes:duration`, YouTube video id and
// `media:description` texts. CDATA is not read; a parse error ends the pass
// with what was collected. Positions without any value have no record.
namespace RSSRawExtractor {
std::map<int, EntryMeta> extract(std::string_view bytes);
}

}  // namespace quillary

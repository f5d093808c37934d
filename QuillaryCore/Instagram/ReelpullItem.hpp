#pragma once

#include <chrono>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Platform/Errors/Error.hpp"

namespace quillary {

// A JSON text that is no downloader item: the message names the member.
class ReelpullItemDecodingError : public platform::Error {
public:
    using platform::Error::Error;
    // dataCorrupted("<what the decoder found>")
    std::string logDescription() const override;
};

// One media file that the media-gallery downloader reported for a post.
struct ReelpullItem {
    std::string url;       // the media file on Instagram's content servers
    std::string filename;  // with its extension; may be empty
    std::optional<std::string> shortcode;
    std::optional<std::string> caption;
    std::optional<std::chrono::system_clock::time_point> timestamp;
    std::optional<std::string> mediaType;  // "image" or "video"

    bool operator==(const ReelpullItem&) const = default;

    // Keys "url", "filename", "shortcode", "caption", "timestamp" (internet
    // date-time in UTC, whole seconds) and "media_type"; absent fields are
    // left out.
    nlohmann::ordered_json toJSON() const;
    // "url" and "filename" are required; an optional member may be absent or
    // null. Throws ReelpullItemDecodingError for a missing member, a value of
    // the wrong type or a date that is not a whole-second internet date-time.
    static ReelpullItem fromJSON(const nlohmann::json& json);
};

}  // namespace quillary

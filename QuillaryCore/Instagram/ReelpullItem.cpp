#include "QuillaryCore/Instagram/ReelpullItem.hpp"

#include <fmt/format.h>

#include "QuillaryCore/Text/TimeText.hpp"

namespace quillary {
namespace {

std::string requiredText(const nlohmann::json& json, const char* key) {
    auto found = json.find(key);
    if (found == json.end() || !found->is_string()) {
        throw ReelpullItemDecodingError(fmt::format("A downloader item has no text member \"{}\"", key));
    }
    return found->get<std::string>();
}

std::optional<std::string> optionalText(const nlohmann::json& json, const char* key) {
    auto found = json.find(key);
    if (found == json.end() || found->is_null()) return std::nullopt;
    if (!found->is_string()) {
        throw ReelpullItemDecodingError(fmt::format("The downloader item member \"{}\" is not a text", key));
    }
    return found->get<std::string>();
}

std::optional<std::chrono::system_clock::time_point> optionalDate(const nlohmann::json& json, const char* key) {
    auto text = optionalText(json, key);
    if (!text) return std::nullopt;
    auto date = TimeText::parse(*text, TimeText::Accept::zonedWholeSeconds);
    if (!date) {
        throw ReelpullItemDecodingError(
            fmt::format("The downloader item member \"{}\" is not a date such as 2024-05-01T12:00:00Z: {}", key,
                        *text));
    }
    return date;
}

}  // namespace

nlohmann::ordered_json ReelpullItem::toJSON() const {
    nlohmann::ordered_json json;
    json["url"] = url;
    json["filename"] = filename;
    if (shortcode) json["shortcode"] = *shortcode;
    if (caption) json["caption"] = *caption;
    if (timestamp) json["timestamp"] = TimeText::utcSeconds(*timestamp);
    if (mediaType) json["media_type"] = *mediaType;
    return json;
}

ReelpullItem ReelpullItem::fromJSON(const nlohmann::json& json) {
    if (!json.is_object()) throw ReelpullItemDecodingError("A downloader item must be a JSON object");
    ReelpullItem item;
    item.url = requiredText(json, "url");
    item.filename = requiredText(json, "filename");
    item.shortcode = optionalText(json, "shortcode");
    item.caption = optionalText(json, "caption");
    item.timestamp = optionalDate(json, "timestamp");
    item.mediaType = optionalText(json, "media_type");
    return item;
}

std::string ReelpullItemDecodingError::logDescription() const {
    return "dataCorrupted(\"" + std::string(what()) + "\")";
}

}  // namespace quillary

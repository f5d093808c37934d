#include "QuillaryCore/Sources/ManifestEntry.hpp"

namespace quillary {

nlohmann::ordered_json ManifestEntry::toJSON() const {
    nlohmann::ordered_json json;
    json["guid"] = guid;
    json["title"] = title;
    json["pubDate"] = pubDate;
    json["duration"] = duration;
    json["episode_number"] = episodeNumber;
    json["mp3_url"] = mp3URL;
    json["description"] = description;
    json["url"] = url;
    return json;
}

ManifestEntry ManifestEntry::fromJSON(const nlohmann::json& json) {
    ManifestEntry entry;
    entry.guid = json.at("guid").get<std::string>();
    entry.title = json.at("title").get<std::string>();
    entry.pubDate = json.at("pubDate").get<std::string>();
    entry.duration = json.at("duration").get<std::string>();
    entry.episodeNumber = json.at("episode_number").get<std::string>();
    entry.mp3URL = json.at("mp3_url").get<std::string>();
    entry.description = json.at("description").get<std::string>();
    entry.url = json.at("url").get<std::string>();
    return entry;
}

}  // namespace quillary

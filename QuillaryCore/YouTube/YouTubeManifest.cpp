#include "QuillaryCore/YouTube/YouTubeManifest.hpp"

#include <cmath>
#include <set>

#include <fmt/format.h>

#include "QuillaryCore/Text/TimeText.hpp"

namespace quillary::YouTubeManifest {
namespace {

std::string uploadDateText(const YtDlpJSON::Object& object) {
    if (auto number = YtDlpJSON::number(object, "upload_date")) {
        return fmt::format("{}", static_cast<long long>(std::trunc(*number)));
    }
    if (const std::string* text = YtDlpJSON::text(object, "upload_date")) return *text;
    return "";
}

bool isEightDigits(const std::string& text) {
    if (text.size() != 8) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

std::string publicationDate(const YtDlpJSON::Object& object) {
    auto timestamp = YtDlpJSON::number(object, "timestamp");
    if (timestamp && *timestamp != 0 && std::isfinite(*timestamp)) return TimeText::utcDay(std::chrono::system_clock::time_point(
            std::chrono::seconds(static_cast<std::int64_t>(std::floor(*timestamp)))));
    std::string date = uploadDateText(object);
    if (!isEightDigits(date)) return date;
    return date.substr(0, 4) + "-" + date.substr(4, 2) + "-" + date.substr(6, 2);
}

std::optional<std::string> nonEmptyText(const YtDlpJSON::Object& object, const std::string& key) {
    const std::string* text = YtDlpJSON::text(object, key);
    if (!text || text->empty()) return std::nullopt;
    return *text;
}

}  // namespace

std::vector<Entry> fromVideos(const std::vector<YtDlpJSON::Object>& objects) {
    std::vector<Entry> entries;
    for (const auto& object : objects) {
        // A listing without an id but with a url names the video by that url.
        auto id = nonEmptyText(object, "id");
        if (!id) id = nonEmptyText(object, "url");
        if (!id) continue;
        Entry entry;
        entry.guid = *id;
        entry.title = nonEmptyText(object, "title").value_or(*id);
        if (auto duration = YtDlpJSON::number(object, "duration"); duration && std::isfinite(*duration)) {
            entry.durationSec = static_cast<std::int64_t>(std::trunc(*duration));
        }
        entry.pubDate = publicationDate(object);
        entry.mp3URL = "https://www.youtube.com/watch?v=" + *id;
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<Entry> mergeEntries(const std::vector<Entry>& videos, const std::vector<Entry>& shorts) {
    std::vector<Entry> merged;
    std::set<std::string> seen;
    for (const auto* list : {&videos, &shorts}) {
        for (const Entry& entry : *list) {
            if (seen.insert(entry.guid).second) merged.push_back(entry);
        }
    }
    return merged;
}

}  // namespace quillary::YouTubeManifest

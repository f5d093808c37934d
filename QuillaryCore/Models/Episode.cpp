#include "QuillaryCore/Models/Episode.hpp"

#include <fmt/format.h>

namespace quillary {
namespace {

using platform::sqlite::Row;
using platform::sqlite::toValue;
using platform::sqlite::Value;

// A column the row lacks reads as absent, like NULL: files made before the
// later columns existed still decode.
std::optional<std::string> textColumn(const Row& row, const char* column) {
    return row.has(column) ? row.optionalText(column) : std::nullopt;
}

std::optional<std::int64_t> integerColumn(const Row& row, const char* column) {
    return row.has(column) ? row.optionalInteger(column) : std::nullopt;
}

template <typename Field>
void putOptional(nlohmann::ordered_json& json, const char* key, const std::optional<Field>& value) {
    if (value) json[key] = *value;
}

std::string requiredText(const nlohmann::json& json, const char* key) {
    auto found = json.find(key);
    if (found == json.end() || !found->is_string()) {
        throw EpisodeDecodingError(fmt::format("An episode record has no text member \"{}\"", key));
    }
    return found->get<std::string>();
}

std::int64_t requiredInteger(const nlohmann::json& json, const char* key) {
    auto found = json.find(key);
    if (found == json.end() || !found->is_number_integer()) {
        throw EpisodeDecodingError(fmt::format("An episode record has no integer member \"{}\"", key));
    }
    return found->get<std::int64_t>();
}

std::optional<std::string> optionalText(const nlohmann::json& json, const char* key) {
    auto found = json.find(key);
    if (found == json.end() || found->is_null()) return std::nullopt;
    if (!found->is_string()) throw EpisodeDecodingError(fmt::format("The episode member \"{}\" is not a text", key));
    return found->get<std::string>();
}

std::optional<std::int64_t> optionalInteger(const nlohmann::json& json, const char* key) {
    auto found = json.find(key);
    if (found == json.end() || found->is_null()) return std::nullopt;
    if (!found->is_number_integer()) {
        throw EpisodeDecodingError(fmt::format("The episode member \"{}\" is not an integer", key));
    }
    return found->get<std::int64_t>();
}

std::optional<double> optionalNumber(const nlohmann::json& json, const char* key) {
    auto found = json.find(key);
    if (found == json.end() || found->is_null()) return std::nullopt;
    if (!found->is_number()) throw EpisodeDecodingError(fmt::format("The episode member \"{}\" is not a number", key));
    return found->get<double>();
}

}  // namespace

Episode Episode::fromRow(const Row& row) {
    Episode episode;
    episode.guid = row.text("guid");
    episode.showSlug = row.text("show_slug");
    episode.title = row.text("title");
    episode.pubDate = row.text("pub_date");
    episode.mp3Url = row.text("mp3_url");
    episode.statusText = row.text("status");
    episode.mp3Path = textColumn(row, "mp3_path");
    episode.transcriptPath = textColumn(row, "transcript_path");
    episode.attemptedAt = textColumn(row, "attempted_at");
    episode.completedAt = textColumn(row, "completed_at");
    episode.errorText = textColumn(row, "error_text");
    episode.durationSec = integerColumn(row, "duration_sec");
    episode.wordCount = integerColumn(row, "word_count");
    episode.priority = integerColumn(row, "priority").value_or(0);
    episode.detectedLanguage = textColumn(row, "detected_language");
    episode.meanConfidence = row.has("mean_confidence") ? row.optionalReal("mean_confidence") : std::nullopt;
    episode.errorCategory = textColumn(row, "error_category");
    episode.attempts = integerColumn(row, "attempts").value_or(0);
    episode.description = textColumn(row, "description");
    episode.igShortcode = textColumn(row, "ig_shortcode");
    episode.igProfile = textColumn(row, "ig_profile");
    episode.igKind = textColumn(row, "ig_kind");
    episode.mediaType = textColumn(row, "media_type");
    episode.ocrText = textColumn(row, "ocr_text");
    episode.imageTags = textColumn(row, "image_tags");
    episode.transcriptOrigin = textColumn(row, "transcript_origin");
    episode.backfillSeq = integerColumn(row, "backfill_seq");
    episode.caption = textColumn(row, "caption");
    return episode;
}

std::vector<std::pair<std::string, Value>> Episode::columnMap() const {
    return {
        {"guid", Value(guid)},
        {"show_slug", Value(showSlug)},
        {"title", Value(title)},
        {"pub_date", Value(pubDate)},
        {"mp3_url", Value(mp3Url)},
        {"status", Value(statusText)},
        {"mp3_path", toValue(mp3Path)},
        {"transcript_path", toValue(transcriptPath)},
        {"attempted_at", toValue(attemptedAt)},
        {"completed_at", toValue(completedAt)},
        {"error_text", toValue(errorText)},
        {"duration_sec", toValue(durationSec)},
        {"word_count", toValue(wordCount)},
        {"priority", Value(priority)},
        {"detected_language", toValue(detectedLanguage)},
        {"mean_confidence", toValue(meanConfidence)},
        {"error_category", toValue(errorCategory)},
        {"attempts", Value(attempts)},
        {"description", toValue(description)},
        {"ig_shortcode", toValue(igShortcode)},
        {"ig_profile", toValue(igProfile)},
        {"ig_kind", toValue(igKind)},
        {"media_type", toValue(mediaType)},
        {"ocr_text", toValue(ocrText)},
        {"image_tags", toValue(imageTags)},
        {"caption", toValue(caption)},
        {"transcript_origin", toValue(transcriptOrigin)},
        {"backfill_seq", toValue(backfillSeq)},
    };
}

nlohmann::ordered_json Episode::toJSON() const {
    nlohmann::ordered_json json;
    json["guid"] = guid;
    json["showSlug"] = showSlug;
    json["title"] = title;
    json["pubDate"] = pubDate;
    json["mp3Url"] = mp3Url;
    json["status"] = statusText;
    putOptional(json, "mp3Path", mp3Path);
    putOptional(json, "transcriptPath", transcriptPath);
    putOptional(json, "attemptedAt", attemptedAt);
    putOptional(json, "completedAt", completedAt);
    putOptional(json, "errorText", errorText);
    putOptional(json, "durationSec", durationSec);
    putOptional(json, "wordCount", wordCount);
    json["priority"] = priority;
    putOptional(json, "detectedLanguage", detectedLanguage);
    putOptional(json, "meanConfidence", meanConfidence);
    putOptional(json, "errorCategory", errorCategory);
    json["attempts"] = attempts;
    putOptional(json, "description", description);
    putOptional(json, "igShortcode", igShortcode);
    putOptional(json, "igProfile", igProfile);
    putOptional(json, "igKind", igKind);
    putOptional(json, "mediaType", mediaType);
    putOptional(json, "ocrText", ocrText);
    putOptional(json, "imageTags", imageTags);
    putOptional(json, "caption", caption);
    putOptional(json, "transcriptOrigin", transcriptOrigin);
    putOptional(json, "backfillSeq", backfillSeq);
    return json;
}

Episode Episode::fromJSON(const nlohmann::json& json) {
    if (!json.is_object()) throw EpisodeDecodingError("An episode record must be a JSON object");
    Episode episode;
    episode.guid = requiredText(json, "guid");
    episode.showSlug = requiredText(json, "showSlug");
    episode.title = requiredText(json, "title");
    episode.pubDate = requiredText(json, "pubDate");
    episode.mp3Url = requiredText(json, "mp3Url");
    episode.statusText = requiredText(json, "status");
    episode.mp3Path = optionalText(json, "mp3Path");
    episode.transcriptPath = optionalText(json, "transcriptPath");
    episode.attemptedAt = optionalText(json, "attemptedAt");
    episode.completedAt = optionalText(json, "completedAt");
    episode.errorText = optionalText(json, "errorText");
    episode.durationSec = optionalInteger(json, "durationSec");
    episode.wordCount = optionalInteger(json, "wordCount");
    episode.priority = requiredInteger(json, "priority");
    episode.detectedLanguage = optionalText(json, "detectedLanguage");
    episode.meanConfidence = optionalNumber(json, "meanConfidence");
    episode.errorCategory = optionalText(json, "errorCategory");
    episode.attempts = requiredInteger(json, "attempts");
    episode.description = optionalText(json, "description");
    episode.igShortcode = optionalText(json, "igShortcode");
    episode.igProfile = optionalText(json, "igProfile");
    episode.igKind = optionalText(json, "igKind");
    episode.mediaType = optionalText(json, "mediaType");
    episode.ocrText = optionalText(json, "ocrText");
    episode.imageTags = optionalText(json, "imageTags");
    episode.caption = optionalText(json, "caption");
    episode.transcriptOrigin = optionalText(json, "transcriptOrigin");
    episode.backfillSeq = optionalInteger(json, "backfillSeq");
    return episode;
}

std::optional<EpisodeStatus> Episode::status() const { return episodeStatusFromRawValue(statusText); }

bool Episode::isActive() const {
    const auto known = status();
    return known && quillary::isActive(*known);
}

bool Episode::isFinished() const {
    const auto known = status();
    return known && quillary::isFinished(*known);
}

std::string EpisodeDecodingError::logDescription() const { return "dataCorrupted(\"" + std::string(what()) + "\")"; }

}  // namespace quillary

#include "QuillaryCore/Models/Show.hpp"

#include <ctime>

#include "Platform/Unicode/CaseMapping.hpp"
#include "Platform/Unicode/Whitespace.hpp"
#include "Platform/YAML/KeyedReader.hpp"
#include "QuillaryCore/Text/TimeText.hpp"

namespace quillary {

using platform::unicode::isBlank;
using platform::yaml::KeyedReader;
using platform::yaml::Node;

namespace {

void readInto(const KeyedReader& reader, std::string_view key, std::string& field) {
    if (auto value = reader.text(key)) field = *value;
}
void readInto(const KeyedReader& reader, std::string_view key, bool& field) {
    if (auto value = reader.boolean(key)) field = *value;
}
void readInto(const KeyedReader& reader, std::string_view key, std::int64_t& field) {
    if (auto value = reader.integer(key)) field = *value;
}

// Blank texts read as absent; others are kept exactly, blanks included.
std::optional<std::string> readNonBlank(const KeyedReader& reader, std::string_view key) {
    auto value = reader.text(key);
    if (value && isBlank(*value)) return std::nullopt;
    return value;
}

// Entries written before `backfill_mode` existed carry only the Instagram
// depth of the first fetch.
std::string backfillModeFromInstagram(const std::optional<std::string>& igMode) {
    if (igMode == "full") return "all";
    if (igMode == "last_n") return "last_n";
    if (igMode == "forward") return "only_new";
    return "all";
}

// yyyy-MM-dd as midnight at the start of that day in the user's time zone.
std::optional<std::chrono::system_clock::time_point> localMidnight(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
    }
    auto number = [&](std::size_t start, std::size_t length) { return std::stoi(std::string(text.substr(start, length))); };
    std::tm local{};
    local.tm_year = number(0, 4) - 1900;
    local.tm_mon = number(5, 2) - 1;
    local.tm_mday = number(8, 2);
    local.tm_isdst = -1;
    std::tm requested = local;
    std::time_t seconds = std::mktime(&local);
    // mktime rolls 2024-02-30 over into March; such a text is no date.
    if (seconds == -1 || local.tm_mday != requested.tm_mday || local.tm_mon != requested.tm_mon) return std::nullopt;
    return std::chrono::system_clock::from_time_t(seconds);
}

}  // namespace

Show Show::fromYAML(const Node& node, const platform::yaml::CodingPath& path) {
    KeyedReader reader(node, path);
    Show show;
    show.slug = reader.requiredText("slug");
    show.title = reader.requiredText("title");
    show.rss = reader.requiredText("rss");
    readInto(reader, "whisper_prompt", show.whisperPrompt);
    readInto(reader, "enabled", show.enabled);
    readInto(reader, "one_off", show.oneOff);
    show.outputOverride = reader.text("output_override");
    readInto(reader, "language", show.language);
    readInto(reader, "artwork_url", show.artworkUrl);
    readInto(reader, "source", show.source);
    readInto(reader, "youtube_transcript_pref", show.youtubeTranscriptPref);
    readInto(reader, "skip_shorts", show.skipShorts);
    readInto(reader, "include_videos", show.includeVideos);
    readInto(reader, "auto_vocab", show.autoVocab);
    readInto(reader, "min_duration_sec", show.minDurationSec);
    readInto(reader, "max_duration_sec", show.maxDurationSec);
    readInto(reader, "notify", show.notify);
    readInto(reader, "assume_speech", show.assumeSpeech);
    readInto(reader, "ig_reels", show.igReels);
    readInto(reader, "ig_posts", show.igPosts);
    readInto(reader, "ig_stories", show.igStories);
    readInto(reader, "ig_backfill_mode", show.igBackfillMode);
    readInto(reader, "ig_backfill_n", show.igBackfillN);

    bool legacyInstagramPolicy = reader.contains("ig_backfill_mode");
    if (auto mode = reader.text("backfill_mode")) {
        show.backfillMode = *mode;
    } else if (legacyInstagramPolicy) {
        show.backfillMode = backfillModeFromInstagram(reader.text("ig_backfill_mode"));
    }
    if (auto n = reader.integer("backfill_n")) {
        show.backfillN = *n;
    } else if (legacyInstagramPolicy) {
        show.backfillN = reader.integer("ig_backfill_n").value_or(0);
    }
    readInto(reader, "backfill_since", show.backfillSince);
    readInto(reader, "media_retention_override_days", show.mediaRetentionOverrideDays);
    show.author = readNonBlank(reader, "author");
    show.creator = readNonBlank(reader, "creator");
    show.customTitle = readNonBlank(reader, "custom_title");
    readInto(reader, "added_at", show.addedAt);
    return show;
}

Node Show::toYAML() const {
    Node node = Node::mapping();
    node.set("slug", Node::text(slug));
    node.set("title", Node::text(title));
    node.set("rss", Node::text(rss));
    node.set("whisper_prompt", Node::text(whisperPrompt));
    node.set("enabled", Node::boolean(enabled));
    node.set("one_off", Node::boolean(oneOff));
    if (outputOverride) node.set("output_override", Node::text(*outputOverride));
    node.set("language", Node::text(language));
    node.set("artwork_url", Node::text(artworkUrl));
    node.set("source", Node::text(source));
    node.set("youtube_transcript_pref", Node::text(youtubeTranscriptPref));
    node.set("skip_shorts", Node::boolean(skipShorts));
    node.set("include_videos", Node::boolean(includeVideos));
    node.set("auto_vocab", Node::boolean(autoVocab));
    node.set("min_duration_sec", Node::integer(minDurationSec));
    node.set("max_duration_sec", Node::integer(maxDurationSec));
    node.set("notify", Node::boolean(notify));
    node.set("assume_speech", Node::boolean(assumeSpeech));
    node.set("ig_reels", Node::boolean(igReels));
    node.set("ig_posts", Node::boolean(igPosts));
    node.set("ig_stories", Node::boolean(igStories));
    node.set("ig_backfill_mode", Node::text(igBackfillMode));
    node.set("ig_backfill_n", Node::integer(igBackfillN));
    node.set("backfill_mode", Node::text(backfillMode));
    node.set("backfill_n", Node::integer(backfillN));
    node.set("backfill_since", Node::text(backfillSince));
    node.set("media_retention_override_days", Node::integer(mediaRetentionOverrideDays));
    if (author) node.set("author", Node::text(*author));
    if (creator) node.set("creator", Node::text(*creator));
    if (customTitle) node.set("custom_title", Node::text(*customTitle));
    node.set("added_at", Node::text(addedAt));
    return node;
}

std::optional<ShowSourceKind> Show::sourceKind() const { return showSourceKindFromRawValue(source); }

std::optional<std::string> Show::languageHint() const {
    if (isAutoLanguage(language)) return std::nullopt;
    return language;
}

bool Show::isAutoLanguage(std::string_view text) {
    std::string trimmed = platform::unicode::lowercased(platform::unicode::trimmingWhitespace(text));
    return trimmed.empty() || trimmed == "auto";
}

std::string Show::primaryLanguageSubtag(std::string_view text) {
    std::string trimmed = platform::unicode::trimmingWhitespaceAndNewlines(text);
    if (trimmed.empty()) return "";
    std::string tag = trimmed;
    for (char& c : tag) {
        if (c == '_') c = '-';
    }
    std::size_t start = 0;
    while (start < tag.size()) {
        std::size_t end = tag.find('-', start);
        if (end == std::string::npos) end = tag.size();
        if (end > start) return platform::unicode::lowercased(std::string_view(tag).substr(start, end - start));
        start = end + 1;
    }
    return platform::unicode::lowercased(trimmed);
}

bool Show::languagePinConflicts(std::string_view pinned, std::string_view declared) {
    if (isAutoLanguage(pinned)) return false;
    std::string declaredPrimary = primaryLanguageSubtag(declared);
    if (declaredPrimary.empty()) return false;
    return primaryLanguageSubtag(pinned) != declaredPrimary;
}

bool Show::isAddedAtRecent(std::string_view addedAt, std::chrono::system_clock::time_point now) {
    if (addedAt == defaultAddedAt) return false;
    auto added = localMidnight(addedAt);
    if (!added) added = TimeText::parse(addedAt, TimeText::Accept::zonedWholeSeconds);
    if (!added) return false;
    return *added <= now && now - *added < std::chrono::hours(24);
}

}  // namespace quillary

#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Platform/YAML/DecodingError.hpp"
#include "Platform/YAML/Node.hpp"
#include "QuillaryCore/Models/ShowSourceKind.hpp"

namespace quillary {

// One followed source as watchlist.yaml keeps it: a podcast feed, a YouTube
// channel or playlist, an Instagram account, a yt-dlp channel, or a
// pseudo-show that only holds one-off items. The rest of the system names a
// show by its slug.
struct Show {
    static inline const std::string defaultWhisperPrompt{};
    static constexpr bool defaultEnabled = true;
    static constexpr bool defaultOneOff = false;
    static inline const std::optional<std::string> defaultOutputOverride{};
    static inline const std::string defaultLanguage{};
    static inline const std::string defaultArtworkUrl{};
    static inline const std::string defaultSource{rawValue(ShowSourceKind::podcast)};
    static inline const std::string defaultYoutubeTranscriptPref{};
    static constexpr bool defaultSkipShorts = true;
    static constexpr bool defaultIncludeVideos = true;
    static constexpr bool defaultAutoVocab = false;
    static constexpr std::int64_t defaultMinDurationSec = 0;
    static constexpr std::int64_t defaultMaxDurationSec = 0;
    static constexpr bool defaultNotify = true;
    static constexpr bool defaultAssumeSpeech = true;
    static constexpr bool defaultIgReels = true;
    static constexpr bool defaultIgPosts = true;
    static constexpr bool defaultIgStories = true;
    static inline const std::string defaultIgBackfillMode{"forward"};
    static constexpr std::int64_t defaultIgBackfillN = 0;
    static inline const std::string defaultBackfillMode{"all"};
    static constexpr std::int64_t defaultBackfillN = 10;
    static inline const std::string defaultBackfillSince{};
    static constexpr std::int64_t defaultMediaRetentionOverrideDays = -1;
    static inline const std::optional<std::string> defaultAuthor{};
    static inline const std::optional<std::string> defaultCreator{};
    static inline const std::optional<std::string> defaultCustomTitle{};
    // The placeholder for an unknown date.
    static inline const std::string defaultAddedAt{"2000-01-01"};

    std::string slug;
    std::string title;
    // The feed, channel, playlist or profile link; empty for one-off shows.
    std::string rss;
    std::string whisperPrompt = defaultWhisperPrompt;
    bool enabled = defaultEnabled;
    bool oneOff = defaultOneOff;
    std::optional<std::string> outputOverride = defaultOutputOverride;
    // Empty or "auto" in any case: detect automatically.
    std::string language = defaultLanguage;
    std::string artworkUrl = defaultArtworkUrl;
    // A ShowSourceKind text, or a one-off's platform word; kept as it is.
    std::string source = defaultSource;
    std::string youtubeTranscriptPref = defaultYoutubeTranscriptPref;
    bool skipShorts = defaultSkipShorts;
    bool includeVideos = defaultIncludeVideos;
    bool autoVocab = defaultAutoVocab;
    std::int64_t minDurationSec = defaultMinDurationSec;
    std::int64_t maxDurationSec = defaultMaxDurationSec;
    bool notify = defaultNotify;
    bool assumeSpeech = defaultAssumeSpeech;
    bool igReels = defaultIgReels;
    bool igPosts = defaultIgPosts;
    bool igStories = defaultIgStories;
    // "forward", "last_n" or "full".
    std::string igBackfillMode = defaultIgBackfillMode;
    std::int64_t igBackfillN = defaultIgBackfillN;
    // "all", "last_n", "since_date" or "only_new".
    std::string backfillMode = defaultBackfillMode;
    std::int64_t backfillN = defaultBackfillN;
    // YYYY-MM-DD, or empty.
    std::string backfillSince = defaultBackfillSince;
    // Negative follows the setting, 0 exempts the show, else days.
    std::int64_t mediaRetentionOverrideDays = defaultMediaRetentionOverrideDays;
    std::optional<std::string> author = defaultAuthor;
    std::optional<std::string> creator = defaultCreator;
    std::optional<std::string> customTitle = defaultCustomTitle;
    // The UTC date the show was first added, YYYY-MM-DD.
    std::string addedAt = defaultAddedAt;

    // One entry of the `shows` list. `slug`, `title` and `rss` are required;
    // entries of earlier versions get their back-catalogue policy derived
    // from the Instagram one. Throws platform::yaml::DecodingError.
    static Show fromYAML(const platform::yaml::Node& node, const platform::yaml::CodingPath& path);
    // The 31 keys in field order; the optional texts only when present.
    platform::yaml::Node toYAML() const;
    // The keyed JSON form stored records use: the same keys, values and
    // decoding as the YAML entry. Decoding throws platform::yaml::DecodingError.
    nlohmann::ordered_json toJSON() const;
    static Show fromJSON(const nlohmann::json& json);

    // None for a `source` that is none of the five kinds' texts.
    std::optional<ShowSourceKind> sourceKind() const;
    // The names it is shown by (displayName, displayAuthor, displayHandle)
    // read its link with the source grammars: see Ingest/ShowDisplay.hpp.

    // Paused by the user: the queue claims none of its episodes. A one-off
    // pseudo-show is disabled only so the poller passes over it; its
    // episodes are transcribed.
    bool isPaused() const { return !enabled && !oneOff; }
    // The pinned language, none when it means automatic detection.
    std::optional<std::string> languageHint() const;

    static bool isAutoLanguage(std::string_view text);
    // "en" for "en-US" and "en_US"; empty for blank text.
    static std::string primaryLanguageSubtag(std::string_view text);
    // A pinned language that contradicts the language a feed declares.
    static bool languagePinConflicts(std::string_view pinned, std::string_view declared);

    // Whether a show added on `addedAt` counts as new at `now`: from the
    // start of that day in the user's time zone for 24 hours. Never for the
    // placeholder date or a text that is not a date.
    static bool isAddedAtRecent(std::string_view addedAt, std::chrono::system_clock::time_point now);

    bool operator==(const Show&) const = default;
};

}  // namespace quillary

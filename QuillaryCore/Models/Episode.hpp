#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Errors/Error.hpp"
#include "Platform/SQLite/Row.hpp"
#include "Platform/SQLite/Value.hpp"
#include "QuillaryCore/Models/EpisodeStatus.hpp"

namespace quillary {

class EpisodeDecodingError : public platform::Error {
public:
    using platform::Error::Error;
    // dataCorrupted("<what the decoder found>")
    std::string logDescription() const override;
};

// One row of the `episodes` table: an item of a followed source plus what the
// queue and the pipeline recorded about it. Fields keep the column order.
struct Episode {
    std::string guid;
    std::string showSlug;
    std::string title;
    std::string pubDate;
    std::string mp3Url;
    // The `status` column as stored: an EpisodeStatus text, or whatever
    // another version of the program wrote there.
    std::string statusText;
    std::optional<std::string> mp3Path;
    std::optional<std::string> transcriptPath;
    std::optional<std::string> attemptedAt;
    std::optional<std::string> completedAt;
    std::optional<std::string> errorText;
    std::optional<std::int64_t> durationSec;
    std::optional<std::int64_t> wordCount;
    std::int64_t priority = 0;
    std::optional<std::string> detectedLanguage;
    std::optional<double> meanConfidence;
    std::optional<std::string> errorCategory;
    std::int64_t attempts = 0;
    // Columns added by later migrations.
    std::optional<std::string> description;
    std::optional<std::string> igShortcode;
    std::optional<std::string> igProfile;
    std::optional<std::string> igKind;
    std::optional<std::string> mediaType;
    std::optional<std::string> ocrText;
    std::optional<std::string> imageTags;
    std::optional<std::string> caption;
    std::optional<std::string> transcriptOrigin;
    std::optional<std::int64_t> backfillSeq;

    static constexpr const char* databaseTableName = "episodes";

    // None for a stored text that is none of the eleven.
    std::optional<EpisodeStatus> status() const;
    // See isActive and isFinished of EpisodeStatus; an unknown text is neither.
    bool isActive() const;
    bool isFinished() const;

    // Reads a row by column name. The ten later columns may be missing (a file
    // opened without migrating); the six required texts may not be missing or
    // NULL. Throws platform::sqlite::DatabaseError when they are.
    static Episode fromRow(const platform::sqlite::Row& row);
    // All 28 columns in table order, NULL for an absent field.
    std::vector<std::pair<std::string, platform::sqlite::Value>> columnMap() const;

    // Keyed JSON: the eight required members always, optional ones only when
    // present. Decoding throws EpisodeDecodingError.
    nlohmann::ordered_json toJSON() const;
    static Episode fromJSON(const nlohmann::json& json);

    bool operator==(const Episode&) const = default;
};

}  // namespace quillary

#include "QuillaryCore/Models/WatchlistHitRow.hpp"

namespace quillary {

WatchlistHitRow WatchlistHitRow::fromRow(const platform::sqlite::Row& row) {
    return {
        .id = row.text("id"),
        .termID = row.text("term_id"),
        .showSlug = row.optionalText("show_slug"),
        .episodeGuid = row.optionalText("episode_guid"),
        .snippet = row.optionalText("snippet").value_or(""),
        .matchedAt = row.text("matched_at"),
        .read = row.optionalInteger("read").value_or(0) != 0,
    };
}

}  // namespace quillary

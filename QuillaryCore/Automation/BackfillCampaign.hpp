#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quillary {

// One show's back-catalogue campaign: its deferred episodes in scope are
// released into the queue a batch at a time. Stored as compact JSON in the
// library's meta table, keys in the order of the fields below.
struct BackfillCampaign {
    bool active = false;  // running or paused; false once completed
    bool paused = false;
    std::int64_t batchSize = 0;  // in-flight episodes are topped up to this
    std::string scope;           // a back-catalogue mode's raw text; others count as "all"
    std::int64_t scopeN = 0;
    std::string scopeSince;  // YYYY-MM-DD
    std::int64_t total = 0;  // in scope at the start
    std::int64_t done = 0;   // in scope and done at the last advance
    std::string startedAt;   // UTC, YYYY-MM-DDTHH:MM:SS+00:00

    static std::string metaKey(const std::string& slug);
    // None when a text is not valid UTF-8.
    std::optional<std::string> encoded() const;
    // Keys in any order, but all nine with their JSON types; anything else
    // reads as no campaign.
    static std::optional<BackfillCampaign> decode(const std::string& text);

    bool operator==(const BackfillCampaign&) const = default;
};

}  // namespace quillary

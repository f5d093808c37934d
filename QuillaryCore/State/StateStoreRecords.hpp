#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "QuillaryCore/Events/Event.hpp"

// The small result records of StateStore operations.
namespace quillary {

// An episode that a feed upsert inserted (not one it found already stored).
struct NewEpisode {
    std::string guid;
    std::string title;
    bool operator==(const NewEpisode&) const = default;
};

// One full-text search result; `snippet` carries the store's markers.
struct TranscriptHit {
    std::string guid;
    std::string showSlug;
    std::string title;
    std::string snippet;
    const std::string& id() const { return guid; }
    bool operator==(const TranscriptHit&) const = default;
};

// A downloaded media file whose retention has run out.
struct Mp3RetentionCandidate {
    std::string guid;
    std::string showSlug;
    std::string status;
    std::optional<std::string> completedAt;
    std::string mp3Path;
    bool operator==(const Mp3RetentionCandidate&) const = default;
};

// The process that holds an open job on an episode, and its last sign of life.
struct JobOwner {
    std::int32_t pid = 0;
    std::string startedAt;
    bool operator==(const JobOwner&) const = default;
};

struct InstagramCursor {
    std::string lastShortcodeSeen;
    std::string lastEnumerationAt;  // "" when never stored
    bool operator==(const InstagramCursor&) const = default;
};

// Where an Instagram account's cookies come from.
struct InstagramCredsSpec {
    std::optional<std::string> cookieSource;
    std::optional<std::string> browserSpec;
    std::optional<std::string> userAgent;
    bool operator==(const InstagramCredsSpec&) const = default;
};

enum class UpNextPosition { top, bottom };

// A status change made only while the episode still had the expected status.
struct GuardedStatusChange {
    bool changed = false;
    std::optional<Event> event;  // stored, for the caller to publish
};

// A failed attempt as recorded: the attempts so far and, when the episode
// became failed, its stored "episode.failed" event for the caller to publish.
struct FailureRecord {
    std::int64_t attempts = 0;
    std::optional<Event> event;
};

// What applying a back-catalogue policy would change.
struct BackfillPreview {
    std::int64_t willQueue = 0;
    std::int64_t willDefer = 0;
    bool operator==(const BackfillPreview&) const = default;
};

// The show's deferred episodes in scope (to release) and its pending
// episodes out of scope (to defer), as read at one moment.
struct BackfillSelection {
    std::vector<std::string> toQueue;
    std::vector<std::string> toDefer;
    bool operator==(const BackfillSelection&) const = default;
};

// What an apply changed.
struct BackfillOutcome {
    std::int64_t queued = 0;
    std::int64_t deferred = 0;
    bool operator==(const BackfillOutcome&) const = default;
};

// A campaign's progress over its scope.
struct CampaignScopeCounts {
    std::int64_t deferredInScope = 0;
    std::int64_t transcribedInScope = 0;
    std::int64_t totalInScope = 0;
    bool operator==(const CampaignScopeCounts&) const = default;
};

}  // namespace quillary

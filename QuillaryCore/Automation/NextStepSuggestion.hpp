#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quillary {

// Whether the shows screen offers to transcribe the waiting episodes: only
// while episodes wait, the queue is idle and the user has not dismissed
// this very backlog. A backlog is known by its fingerprint, the pending
// count, "|" and the newest pending time as the caller gives it.
namespace NextStepSuggestion {

struct BarState {
    enum class Case { visible, hidden };

    Case state = Case::hidden;
    std::int64_t pendingCount = 0;
    std::optional<std::int64_t> etaMinutes;

    static BarState visible(std::int64_t pendingCount, std::optional<std::int64_t> etaMinutes) {
        return {Case::visible, pendingCount, etaMinutes};
    }
    static BarState hidden() { return {}; }
    bool operator==(const BarState&) const = default;
};

// "12|2025-03-01T08:05:09Z"; "3|" without a time.
std::string fingerprint(std::int64_t pendingCount, const std::optional<std::string>& pendingNewestAt);

// The estimate is passed through as given.
BarState compute(std::int64_t pendingCount, const std::optional<std::string>& pendingNewestAt,
                 const std::optional<std::string>& dismissedFingerprint, bool queueRunning,
                 std::optional<std::int64_t> etaMinutes);

// Average × count in whole minutes, halves away from zero, at least 1; none
// without a positive, finite average or without a pending episode.
std::optional<std::int64_t> estimatedTotalMinutes(std::optional<double> avgSecondsPerEpisode,
                                                  std::int64_t pendingCount);

}  // namespace NextStepSuggestion
}  // namespace quillary

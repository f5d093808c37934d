#include "QuillaryCore/Automation/NextStepSuggestion.hpp"

#include <algorithm>
#include <cmath>

namespace quillary::NextStepSuggestion {

std::string fingerprint(std::int64_t pendingCount, const std::optional<std::string>& pendingNewestAt) {
    return std::to_string(pendingCount) + "|" + pendingNewestAt.value_or("");
}

BarState compute(std::int64_t pendingCount, const std::optional<std::string>& pendingNewestAt,
                 const std::optional<std::string>& dismissedFingerprint, bool queueRunning,
                 std::optional<std::int64_t> etaMinutes) {
    if (pendingCount <= 0 || queueRunning) return BarState::hidden();
    if (dismissedFingerprint == fingerprint(pendingCount, pendingNewestAt)) return BarState::hidden();
    return BarState::visible(pendingCount, etaMinutes);
}

std::optional<std::int64_t> estimatedTotalMinutes(std::optional<double> avgSecondsPerEpisode,
                                                  std::int64_t pendingCount) {
    // "Not greater than zero" also refuses a NaN average.
    if (!avgSecondsPerEpisode || !(*avgSecondsPerEpisode > 0) || pendingCount < 1) return std::nullopt;
    const double minutes = std::round(*avgSecondsPerEpisode * static_cast<double>(pendingCount) / 60.0);
    // An infinite or absurd average has no whole-minute estimate.
    if (!std::isfinite(minutes) || minutes >= 9.2e18) return std::nullopt;
    return std::max<std::int64_t>(1, static_cast<std::int64_t>(minutes));
}

}  // namespace quillary::NextStepSuggestion

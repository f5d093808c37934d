#pragma once

#include <array>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Platform/Errors/Error.hpp"

namespace quillary {

// Where an episode is in its life cycle. The text form is what the `status`
// column of the library database holds.
enum class EpisodeStatus {
    pending,
    downloading,
    downloaded,
    transcribing,
    done,
    failed,
    stale,
    skipped,
    deferred,
    paused,
    deleted,
};

class EpisodeStatusDecodingError : public platform::Error {
public:
    using platform::Error::Error;
    // dataCorrupted("<what the decoder found>")
    std::string logDescription() const override;
};

std::string_view rawValue(EpisodeStatus status);
// Exactly one of the eleven lower-case texts; anything else gives no value.
std::optional<EpisodeStatus> episodeStatusFromRawValue(std::string_view text);
// The eleven values in declaration order.
const std::array<EpisodeStatus, 11>& allEpisodeStatuses();
// Waiting for or inside a pipeline run: pending, downloading, downloaded and
// transcribing.
bool isActive(EpisodeStatus status);
// Reached an end the queue leaves alone: done, failed, skipped, deferred and
// deleted. Stale and paused are neither active nor finished.
bool isFinished(EpisodeStatus status);
// The EventType a change to this status produces; none for pending, stale,
// paused and deleted.
std::optional<std::string_view> lifecycleEventType(EpisodeStatus status);

// JSON: the text form as one string. Decoding throws EpisodeStatusDecodingError.
void to_json(nlohmann::json& json, EpisodeStatus status);
void from_json(const nlohmann::json& json, EpisodeStatus& status);

}  // namespace quillary

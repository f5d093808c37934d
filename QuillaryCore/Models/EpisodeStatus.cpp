#include "QuillaryCore/Models/EpisodeStatus.hpp"

#include <fmt/format.h>

#include "QuillaryCore/Events/EventType.hpp"

namespace quillary {

std::string_view rawValue(EpisodeStatus status) {
    switch (status) {
        case EpisodeStatus::pending: return "pending";
        case EpisodeStatus::downloading: return "downloading";
        case EpisodeStatus::downloaded: return "downloaded";
        case EpisodeStatus::transcribing: return "transcribing";
        case EpisodeStatus::done: return "done";
        case EpisodeStatus::failed: return "failed";
        case EpisodeStatus::stale: return "stale";
        case EpisodeStatus::skipped: return "skipped";
        case EpisodeStatus::deferred: return "deferred";
        case EpisodeStatus::paused: return "paused";
        case EpisodeStatus::deleted: return "deleted";
    }
    return "pending";
}

std::optional<EpisodeStatus> episodeStatusFromRawValue(std::string_view text) {
    for (EpisodeStatus status : allEpisodeStatuses()) {
        if (rawValue(status) == text) return status;
    }
    return std::nullopt;
}

const std::array<EpisodeStatus, 11>& allEpisodeStatuses() {
    static constexpr std::array<EpisodeStatus, 11> all{
        EpisodeStatus::pending, EpisodeStatus::downloading, EpisodeStatus::downloaded, EpisodeStatus::transcribing,
        EpisodeStatus::done,    EpisodeStatus::failed,      EpisodeStatus::stale,      EpisodeStatus::skipped,
        EpisodeStatus::deferred, EpisodeStatus::paused,     EpisodeStatus::deleted,
    };
    return all;
}

std::optional<std::string_view> lifecycleEventType(EpisodeStatus status) {
    switch (status) {
        case EpisodeStatus::downloading: return EventType::episodeDownloadStarted;
        case EpisodeStatus::downloaded: return EventType::episodeDownloaded;
        case EpisodeStatus::transcribing: return EventType::episodeTranscribeStarted;
        case EpisodeStatus::done: return EventType::episodeTranscribed;
        case EpisodeStatus::failed: return EventType::episodeFailed;
        case EpisodeStatus::skipped: return EventType::episodeSkipped;
        case EpisodeStatus::deferred: return EventType::episodeDeferred;
        case EpisodeStatus::pending:
        case EpisodeStatus::stale:
        case EpisodeStatus::paused:
        case EpisodeStatus::deleted: return std::nullopt;
    }
    return std::nullopt;
}

void to_json(nlohmann::json& json, EpisodeStatus status) { json = std::string(rawValue(status)); }

void from_json(const nlohmann::json& json, EpisodeStatus& status) {
    if (!json.is_string()) {
        throw EpisodeStatusDecodingError(
            fmt::format("An episode status must be a JSON string, not {}", json.type_name()));
    }
    const auto& text = json.get_ref<const std::string&>();
    auto parsed = episodeStatusFromRawValue(text);
    if (!parsed) throw EpisodeStatusDecodingError(fmt::format("\"{}\" is not an episode status", text));
    status = *parsed;
}

bool isActive(EpisodeStatus status) {
    switch (status) {
        case EpisodeStatus::pending:
        case EpisodeStatus::downloading:
        case EpisodeStatus::downloaded:
        case EpisodeStatus::transcribing: return true;
        default: return false;
    }
}

bool isFinished(EpisodeStatus status) {
    switch (status) {
        case EpisodeStatus::done:
        case EpisodeStatus::failed:
        case EpisodeStatus::skipped:
        case EpisodeStatus::deferred:
        case EpisodeStatus::deleted: return true;
        default: return false;
    }
}

std::string EpisodeStatusDecodingError::logDescription() const {
    return "dataCorrupted(\"" + std::string(what()) + "\")";
}

}  // namespace quillary

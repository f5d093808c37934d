#include "QuillaryCore/Pipeline/QueueLane.hpp"

#include "QuillaryCore/Models/EpisodeStatus.hpp"

namespace quillary {

std::string_view rawValue(QueueLane lane) {
    switch (lane) {
        case QueueLane::nowTranscribing: return "nowTranscribing";
        case QueueLane::upNext: return "upNext";
        case QueueLane::comingUp: return "comingUp";
    }
    return "comingUp";
}

std::optional<QueueLane> queueLaneFromRawValue(std::string_view text) {
    for (QueueLane lane : {QueueLane::nowTranscribing, QueueLane::upNext, QueueLane::comingUp}) {
        if (rawValue(lane) == text) return lane;
    }
    return std::nullopt;
}

QueueLane queueLaneOf(std::string_view status, std::int64_t priority) {
    const auto known = episodeStatusFromRawValue(status);
    if (known == EpisodeStatus::downloading || known == EpisodeStatus::transcribing) return QueueLane::nowTranscribing;
    if (known == EpisodeStatus::pending) return priority > 0 ? QueueLane::upNext : QueueLane::comingUp;
    return QueueLane::comingUp;
}

}  // namespace quillary

#include "QuillaryCore/Pipeline/QueueLane.hpp"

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
    if (status == "downloading" || status == "transcribing") return QueueLane::nowTranscribing;
    if (status == "pending") return priority > 0 ? QueueLane::upNext : QueueLane::comingUp;
    return QueueLane::comingUp;
}

}  // namespace quillary

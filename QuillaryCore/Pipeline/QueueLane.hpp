#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quillary {

// The three lanes of the queue screen.
enum class QueueLane { nowTranscribing, upNext, comingUp };

std::string_view rawValue(QueueLane lane);
// Exact, with case; any other text is no lane.
std::optional<QueueLane> queueLaneFromRawValue(std::string_view text);
// Downloading or transcribing rows are in flight; pending rows with a
// positive priority are up next; everything else is coming up.
QueueLane queueLaneOf(std::string_view status, std::int64_t priority);

}  // namespace quillary

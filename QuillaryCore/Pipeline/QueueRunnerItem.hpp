#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quillary {

// One row of the queue screen: an episode waiting or in flight.
struct QueueRunnerItem {
    std::string id;  // the episode's guid
    std::string showSlug;
    std::string title;
    std::string statusRaw;
    std::int64_t priority = 0;
    std::optional<double> progress;  // 0 to 1; none before the first progress event
    std::optional<std::string> phase;

    bool operator==(const QueueRunnerItem&) const = default;
};

}  // namespace quillary

#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quillary::ui {

// What the feed-ingest coordinator asks of the main window's queue: put
// episodes in front and start. Called on the interface thread; the queue
// reports its own failures.
class QueueControlling {
public:
    virtual ~QueueControlling() = default;
    virtual void addToUpNext(const std::vector<std::string>& guids) = 0;
    // All shows when no restriction is given.
    virtual void start(const std::optional<std::vector<std::string>>& restrictToSlugs) = 0;
};

}  // namespace quillary::ui

#pragma once

#include <optional>
#include <string>
#include <vector>

#include "QuillaryUI/Updates/QueueQuiescing.hpp"

namespace quillary::ui {

// What the main window asks of the queue: run control for the menu
// commands, and the figures its badge and menus show. Main thread.
class ShellQueue : public UpdateQueueControlling {
public:
    // No restriction: every show.
    virtual void start(const std::optional<std::vector<std::string>>& restrictToSlugs) = 0;
    virtual void resume() = 0;
    virtual void stopQueueAfter(const std::string& guid) = 0;
    // The first queue item that is downloading or transcribing.
    virtual std::optional<std::string> firstInProgressGuid() const = 0;
    virtual int doneThisRun() const = 0;
    virtual int remainingCount() const = 0;
};

// Carries out a "quillary.queueCommand" action. A missing or unknown
// action does nothing; "start" only starts a stopped queue.
void performQueueCommand(ShellQueue& queue, const std::optional<std::string>& action);

}  // namespace quillary::ui

#include "QuillaryUI/Navigation/ShellQueue.hpp"

#include "QuillaryUI/Navigation/MenuCommand.hpp"

namespace quillary::ui {

void performQueueCommand(ShellQueue& queue, const std::optional<std::string>& action) {
    const std::optional<QueueMenuAction> command = action ? queueMenuActionFromRawValue(*action) : std::nullopt;
    if (!command) return;
    switch (*command) {
    case QueueMenuAction::start:
        if (queue.runState() == QueueRunState::stopped) queue.start(std::nullopt);
        return;
    case QueueMenuAction::pause: queue.pause(); return;
    case QueueMenuAction::resume: queue.resume(); return;
    case QueueMenuAction::stop: queue.stop(); return;
    case QueueMenuAction::stopAfterCurrent:
        if (auto guid = queue.firstInProgressGuid()) queue.stopQueueAfter(*guid);
        return;
    }
}

}  // namespace quillary::ui

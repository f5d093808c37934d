#include "Quillary/App/MenuEnabling.hpp"

namespace quillary::app {

bool isEnabled(MenuCommand command, const std::optional<ui::MenuState>& state) {
    if (!state) return false;
    const QueueRunState run = state->runState;
    switch (command) {
    case MenuCommand::start: return run == QueueRunState::stopped;
    case MenuCommand::pause: return run == QueueRunState::running;
    case MenuCommand::resume: return run == QueueRunState::paused;
    case MenuCommand::stop: return run != QueueRunState::stopped;
    case MenuCommand::stopAfterCurrent: return run == QueueRunState::running;
    case MenuCommand::transcribeNext:
    case MenuCommand::addToUpNext:
    case MenuCommand::exportTranscripts:
    case MenuCommand::reveal: return state->hasLibrarySelection;
    case MenuCommand::find: return state->hasOpenTranscript;
    }
    return false;
}

}  // namespace quillary::app

#include "QuillaryUI/Updates/QueueQuiescing.hpp"

namespace quillary::ui {

std::string_view runStateName(QueueRunState state) {
    switch (state) {
    case QueueRunState::stopped: return "stopped";
    case QueueRunState::running: return "running";
    case QueueRunState::pausing: return "pausing";
    case QueueRunState::paused: return "paused";
    }
    return "stopped";
}

}  // namespace quillary::ui

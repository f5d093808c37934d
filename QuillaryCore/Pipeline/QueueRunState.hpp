#pragma once

namespace quillary {

// Where the queue's current run stands, as the interface shows it.
enum class QueueRunState { stopped, running, pausing, paused };

}  // namespace quillary

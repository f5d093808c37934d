#pragma once

namespace quillary {

// Where the queue's run stands; compared by case.
enum class QueueRunState { stopped, running, pausing, paused };

}  // namespace quillary

#pragma once

#include <string_view>

#include "QuillaryCore/Pipeline/QueueRunState.hpp"

namespace quillary::ui {

// What the quit drain and the update flow need of the queue: its run state
// and a graceful pause. Main thread.
class QueueQuiescing {
public:
    virtual ~QueueQuiescing() = default;
    virtual QueueRunState runState() const = 0;
    virtual void pause() = 0;
};

// The queue as the update flow's forced install sees it.
class UpdateQueueControlling : public QueueQuiescing {
public:
    virtual void stop() = 0;
};

// "stopped", "running", "pausing", "paused".
std::string_view runStateName(QueueRunState state);

}  // namespace quillary::ui

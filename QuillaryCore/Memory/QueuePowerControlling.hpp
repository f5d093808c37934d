#pragma once

namespace quillary {

// What the power and memory-pressure coordinators need of the queue.
class QueuePowerControlling {
public:
    virtual ~QueuePowerControlling() = default;
    virtual bool isRunning() const = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual void stop() = 0;
};

}  // namespace quillary

#pragma once

#include <string>
#include <vector>

namespace quillary::ui {

// What the queue screen's parts ask of the queue. The live screen answers
// through the queue controller; the sample screen ignores every call.
// Interface thread; the queue reports its own failures.
class QueueActions {
public:
    virtual ~QueueActions() = default;

    // Every show.
    virtual void start() = 0;
    virtual void resume() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual void stopQueueAfter(const std::string& guid) = 0;

    virtual void playNext(const std::vector<std::string>& guids) = 0;
    virtual void addToUpNext(const std::vector<std::string>& guids) = 0;
    virtual void removeFromUpNext(const std::vector<std::string>& guids) = 0;
    virtual void reorderUpNext(const std::vector<std::string>& orderedGuids) = 0;
    // Defers them.
    virtual void removeFromQueue(const std::vector<std::string>& guids) = 0;
    // Skips them for good.
    virtual void finalRemove(const std::vector<std::string>& guids) = 0;
    virtual void reinstate(const std::vector<std::string>& guids) = 0;
    virtual void reinstateToUpNext(const std::vector<std::string>& guids) = 0;
};

}  // namespace quillary::ui

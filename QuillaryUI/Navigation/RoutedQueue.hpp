#pragma once

#include <set>
#include <string>
#include <vector>

namespace quillary::ui {

// What the window's queue and library routes ask of the queue controller.
// Main thread.
class RoutedQueue {
public:
    virtual ~RoutedQueue() = default;
    // False while the controller has no working library database: nothing
    // asked of it would be stored.
    virtual bool isAvailable() const = 0;
    // Those of the guids whose episode is done.
    virtual std::set<std::string> finishedGuids(const std::vector<std::string>& guids) = 0;
    virtual void addToUpNext(const std::vector<std::string>& guids) = 0;
    virtual void enqueueFrontAndStart(const std::string& guid, bool oneOff) = 0;
    // Opens the Library once, on the first guid, when the whole batch is done.
    virtual void enqueueBatchAndRouteOnComplete(const std::vector<std::string>& guids) = 0;
    // Rebuilds the runner's items, the screen's lists and the deferred list
    // from the library database.
    virtual void reloadSnapshot() = 0;
};

}  // namespace quillary::ui

#pragma once

#include <functional>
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
    // Those of the guids whose episode is done, handed to `result` on the
    // main thread: the question reads the library database.
    virtual void finishedGuids(const std::vector<std::string>& guids,
                               std::function<void(std::set<std::string>)> result) = 0;
    virtual void addToUpNext(const std::vector<std::string>& guids) = 0;
    virtual void enqueueFrontAndStart(const std::string& guid, bool oneOff) = 0;
    // Opens the Library once, on the first guid, when the whole batch is done.
    virtual void enqueueBatchAndRouteOnComplete(const std::vector<std::string>& guids) = 0;
    // Rebuilds the runner's items, the screen's lists and the deferred list
    // from the library database.
    virtual void reloadSnapshot() = 0;
};

}  // namespace quillary::ui

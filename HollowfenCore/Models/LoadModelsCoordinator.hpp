#pragma once

#include <functional>
#include <future>
#include <mutex>

namespace hollowfen {

// Lets concurrent requests share one run: the first caller runs the
// operation on its own thread, callers arriving meanwhile wait for it and
// get the same success or the same failure. The first call after a finished
// run starts a fresh one.
class LoadModelsCoordinator {
public:
    void run(const std::function<void()>& operation);

private:
    std::mutex lock_;
    std::shared_future<void> inflightLoad_;
};

}  // namespace hollowfen

#pragma once

#include <functional>

namespace platform::concurrency {

// The way core code reaches the main thread. The application binds it to the
// Qt event loop; tests bind it to a ManualMainLoop they drive.
//
// Tasks posted while nothing is bound are held, in order, and handed to the
// next poster that binds, so no task is lost during start-up or between tests.
class MainQueue {
public:
    using Task = std::function<void()>;
    // Queues a task on the main loop. It must only queue, never run the task
    // in place: it is called while the main queue's lock is held.
    using Poster = std::function<void(Task)>;

    static void bind(Poster poster);
    static void unbind();
    static bool isBound();
    static void post(Task task);
};

}  // namespace platform::concurrency

#pragma once

#include <functional>

namespace quillary::ui {

// The meeting point of the quit request and the main window: the window
// installs a handler that lets the queue settle; the application calls it
// on quit and terminates when the handler calls the completion. Until a
// window installs one, the handler completes at once. Main thread.
class QuitDrainCoordinator {
public:
    using Completion = std::function<void()>;
    // Must call the completion exactly once, on the main thread.
    using Handler = std::function<void(Completion)>;

    static QuitDrainCoordinator& shared();

    Handler handler = [](Completion completion) { completion(); };

    void requestDrain(Completion completion) { handler(std::move(completion)); }
};

}  // namespace quillary::ui

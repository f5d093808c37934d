#pragma once

namespace platform::concurrency {

// Which thread is the interface thread, so that layers which must never
// block it can refuse work there. The application binds the Qt main thread
// for its whole run; ManualMainLoop binds its driving thread while it runs
// posted tasks.
class InterfaceThread {
public:
    // Binds the calling thread until the binding ends; bindings nest.
    class Binding {
    public:
        Binding();
        ~Binding();
        Binding(const Binding&) = delete;
        Binding& operator=(const Binding&) = delete;

    private:
        bool wasBound_;
    };

    static bool isCurrent();
};

}  // namespace platform::concurrency

#pragma once

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

#include "Platform/Concurrency/Cancellation.hpp"
#include "QuillaryCore/Tools/Timeout.hpp"

namespace quillary {

// One model load shared by every caller that needs the model while it loads.
// The load runs on a thread of its own under the time-out, which covers all
// the loader does (download, load and preparation alike). Each caller waits
// for that load, hears its progress meanwhile and receives its outcome once;
// a caller's own stop request ends its wait with
// platform::concurrency::CancelledError. A failed or timed-out load keeps
// nothing, so the next call loads again. A load that ended because it was
// asked to stop is no outcome for the callers still waiting: one of them
// loads instead.
template <class Model>
class SharedLoad {
public:
    using Progress = std::function<void(double fraction)>;
    // Returns a model or throws. `report` reaches every caller waiting at the
    // time; the loader runs on the load's thread and may outlive the call
    // that started it, so it holds nothing of that call.
    using Loader = std::function<std::shared_ptr<Model>(const Progress& report, std::stop_token stop)>;
    // Called once on the load's thread when a load passed its bound, before
    // any caller hears of it.
    using TimedOut = std::function<void(double elapsedSeconds)>;

    // What a stop request of the caller that started a load does to the load.
    enum class StarterStop {
        // The load stops too; a caller still waiting loads again.
        stopsTheLoad,
        // Only that caller's wait ends; the load goes on for the others.
        leavesTheLoadRunning,
    };

    // A bound that is not above 0 leaves the load unbounded.
    SharedLoad(double timeoutSeconds, StarterStop starterStop, TimedOut timedOut = {})
        : timeoutSeconds_(timeoutSeconds), starterStop_(starterStop), timedOut_(std::move(timedOut)) {}
    SharedLoad(const SharedLoad&) = delete;
    SharedLoad& operator=(const SharedLoad&) = delete;

    std::shared_ptr<Model> loaded() const {
        std::lock_guard guard(lock_);
        return model_;
    }

    // Drops the loaded model; nothing while a load runs. Whether one was dropped.
    bool release() {
        std::lock_guard guard(lock_);
        if (running_ || !model_) return false;
        model_.reset();
        return true;
    }

    // The loaded model, else the outcome of the load under way, else of a
    // load this call starts. Throws the load's error, TimeoutError when the
    // load passed its bound, and CancelledError when `stop` is requested.
    std::shared_ptr<Model> get(const Loader& loader, const Progress& progress, std::stop_token stop) {
        platform::concurrency::throwIfStopped(stop);
        // Listening before a load starts, so its first report is not missed.
        const Listening listening(*this, progress);
        std::unique_lock guard(lock_);
        while (!model_) {
            const std::shared_ptr<Attempt> attempt = running_ ? running_ : start(loader, stop);
            if (!changed_.wait(guard, stop, [&] { return attempt->done; })) {
                throw platform::concurrency::CancelledError();
            }
            if (attempt->stopped) continue;
            if (attempt->error) std::rethrow_exception(attempt->error);
            return attempt->model;
        }
        return model_;
    }

private:
    struct Attempt {
        bool done = false;
        bool stopped = false;
        std::shared_ptr<Model> model;
        std::exception_ptr error;
    };

    class Listening {
    public:
        Listening(SharedLoad& owner, const Progress& progress) : owner_(owner), progress_(progress) {
            std::lock_guard guard(owner_.listenersLock_);
            owner_.listeners_.push_back(&progress_);
        }
        ~Listening() {
            std::lock_guard guard(owner_.listenersLock_);
            std::erase(owner_.listeners_, &progress_);
        }
        Listening(const Listening&) = delete;
        Listening& operator=(const Listening&) = delete;

    private:
        SharedLoad& owner_;
        const Progress& progress_;
    };

    // Called with lock_ held and no load running.
    std::shared_ptr<Attempt> start(const Loader& loader, std::stop_token starterStop) {
        auto attempt = std::make_shared<Attempt>();
        running_ = attempt;
        // The previous load has published its outcome and is ending.
        if (thread_.joinable()) thread_.join();
        if (starterStop_ == StarterStop::leavesTheLoadRunning) starterStop = {};
        thread_ = std::jthread([this, loader, attempt, starterStop](std::stop_token own) {
            run(loader, *attempt, std::move(own), starterStop);
        });
        return attempt;
    }

    // The load's thread: stopped by the owner going away or, when so made,
    // by the caller that started it.
    void run(const Loader& loader, Attempt& attempt, std::stop_token own, std::stop_token starterStop) {
        std::stop_source loadStop;
        const std::stop_callback ownerGoes(own, [&] { loadStop.request_stop(); });
        const std::stop_callback starterStops(starterStop, [&] { loadStop.request_stop(); });
        const auto started = std::chrono::steady_clock::now();
        const Progress report = [this](double fraction) { reportToListeners(fraction); };
        std::shared_ptr<Model> model;
        std::exception_ptr error;
        bool stopped = false;
        try {
            model = withTimeout<std::shared_ptr<Model>>(
                timeoutSeconds_, [&](std::stop_token token) { return loader(report, std::move(token)); },
                loadStop.get_token());
        } catch (const TimeoutError&) {
            if (timedOut_) timedOut_(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
            error = std::current_exception();
        } catch (const platform::concurrency::CancelledError&) {
            stopped = true;
            error = std::current_exception();
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard guard(lock_);
            attempt.model = model;
            attempt.error = error;
            attempt.stopped = stopped;
            attempt.done = true;
            running_.reset();
            if (!error) model_ = std::move(model);
        }
        changed_.notify_all();
    }

    void reportToListeners(double fraction) {
        std::lock_guard guard(listenersLock_);
        for (const Progress* listener : listeners_) {
            if (*listener) (*listener)(fraction);
        }
    }

    const double timeoutSeconds_;
    const StarterStop starterStop_;
    const TimedOut timedOut_;

    mutable std::mutex lock_;
    std::condition_variable_any changed_;
    std::shared_ptr<Model> model_;
    // The load under way, which later callers wait for.
    std::shared_ptr<Attempt> running_;

    std::mutex listenersLock_;
    std::vector<const Progress*> listeners_;

    std::jthread thread_;  // last, so it is joined before the state it uses goes
};

}  // namespace quillary

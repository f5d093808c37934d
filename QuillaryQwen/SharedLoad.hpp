#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>

#include "Platform/Concurrency/Cancellation.hpp"

namespace quillary::qwen {

// One model load shared by every caller that needs the model while it loads:
// the first caller loads, the others wait and each receive that load's
// outcome once. A failed load leaves nothing behind, so the next caller
// loads again. A load that stopped because its own caller was stopped is no
// outcome for the waiters: one of them loads instead. A waiter's own stop
// request ends its wait with platform::concurrency::CancelledError.
template <class Model>
class SharedLoad {
public:
    // Returns a model or throws; never returns nothing.
    using Loader = std::function<std::shared_ptr<Model>(std::stop_token)>;

    std::shared_ptr<Model> loaded() const {
        std::lock_guard guard(lock_);
        return model_;
    }

    std::shared_ptr<Model> get(const Loader& load, std::stop_token stop) {
        std::unique_lock guard(lock_);
        while (!model_) {
            if (!running_) return loadAsFirst(guard, load, stop);
            auto attempt = running_;
            changed_.wait(guard, stop, [&] { return attempt->done; });
            if (!attempt->done) throw platform::concurrency::CancelledError();
            if (attempt->error && !attempt->cancelled) std::rethrow_exception(attempt->error);
        }
        return model_;
    }

private:
    struct Attempt {
        bool done = false;
        bool cancelled = false;
        std::exception_ptr error;
    };

    std::shared_ptr<Model> loadAsFirst(std::unique_lock<std::mutex>& guard, const Loader& load, std::stop_token stop) {
        auto attempt = std::make_shared<Attempt>();
        running_ = attempt;
        guard.unlock();
        std::shared_ptr<Model> model;
        try {
            model = load(stop);
        } catch (const platform::concurrency::CancelledError&) {
            attempt->cancelled = true;
            attempt->error = std::current_exception();
        } catch (...) {
            attempt->error = std::current_exception();
        }
        guard.lock();
        attempt->done = true;
        running_.reset();
        if (!attempt->error) model_ = model;
        changed_.notify_all();
        if (attempt->error) std::rethrow_exception(attempt->error);
        return model;
    }

    mutable std::mutex lock_;
    std::condition_variable_any changed_;
    std::shared_ptr<Model> model_;
    std::shared_ptr<Attempt> running_;
};

}  // namespace quillary::qwen

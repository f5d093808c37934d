#include "HollowfenCore/Models/LoadModelsCoordinator.hpp"

#include <exception>

namespace hollowfen {

void LoadModelsCoordinator::run(const std::function<void()>& operation) {
    std::promise<void> outcome;
    std::shared_future<void> shared;
    {
        std::lock_guard guard(lock_);
        if (inflightLoad_.valid()) {
            shared = inflightLoad_;
        } else {
            inflightLoad_ = outcome.get_future().share();
        }
    }
    if (shared.valid()) {
        shared.get();
        return;
    }
    std::exception_ptr failure;
    try {
        operation();
    } catch (...) {
        failure = std::current_exception();
    }
    {
        // Cleared before the waiters wake, so a later call starts anew.
        std::lock_guard guard(lock_);
        inflightLoad_ = {};
    }
    if (failure) {
        outcome.set_exception(failure);
        std::rethrow_exception(failure);
    }
    outcome.set_value();
}

}  // namespace hollowfen

#pragma once

#include <memory>
#include <mutex>

namespace hollowfen {

// Holds an object weakly and may be handed between threads: reading yields a
// live, owned object or nothing once the object is gone.
template <typename T>
class WeakSendableWrapper {
public:
    explicit WeakSendableWrapper(const std::shared_ptr<T>& object = nullptr) : value_(object) {}

    std::shared_ptr<T> value() const {
        std::lock_guard guard(lock_);
        return value_.lock();
    }

    void setValue(const std::shared_ptr<T>& object) {
        std::lock_guard guard(lock_);
        value_ = object;
    }

private:
    mutable std::mutex lock_;
    std::weak_ptr<T> value_;
};

}  // namespace hollowfen

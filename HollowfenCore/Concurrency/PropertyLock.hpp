#pragma once

#include <memory>
#include <utility>

#include <nlohmann/json.hpp>

#include "HollowfenCore/Concurrency/UnfairLock.hpp"

namespace hollowfen {

// One value guarded by a lock: every read is a copy taken under the lock and
// every write replaces the value under it. Copies of the wrapper copy the
// value and share the lock.
template <typename Value>
class PropertyLock {
public:
    PropertyLock(Value wrappedValue = Value{})
        : lock_(std::make_shared<UnfairLock>()), value_(std::move(wrappedValue)) {}

    PropertyLock(const PropertyLock& other) : lock_(other.lock_), value_(other.wrappedValue()) {}
    PropertyLock& operator=(const PropertyLock& other) {
        if (this != &other) setWrappedValue(other.wrappedValue());
        return *this;
    }

    Value wrappedValue() const {
        return lock_->withLock([this] { return value_; });
    }

    void setWrappedValue(Value newValue) {
        lock_->withLock([&] { value_ = std::move(newValue); });
    }

    // The whole read-change-write under the lock, so two threads changing the
    // same wrapper at once never lose one of the changes. The change must not
    // touch this wrapper again.
    template <typename Change>
    void modify(Change&& change) {
        lock_->withLock([&] { std::forward<Change>(change)(value_); });
    }

private:
    std::shared_ptr<UnfairLock> lock_;
    Value value_;
};

// Coded as the bare value, so a record with wrapped fields reads and writes
// exactly as one with plain fields. Decoding makes a fresh lock.
template <typename Value>
void to_json(nlohmann::json& json, const PropertyLock<Value>& property) {
    json = property.wrappedValue();
}

template <typename Value>
void from_json(const nlohmann::json& json, PropertyLock<Value>& property) {
    property = PropertyLock<Value>(json.get<Value>());
}

}  // namespace hollowfen

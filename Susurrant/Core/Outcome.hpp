#pragma once

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace susurrant {

// Either a value or the error that took its place, for operations that
// report each of several items on its own.
template <typename Value>
class Outcome {
public:
    static Outcome success(Value value) { return Outcome(std::move(value), nullptr); }
    static Outcome failure(std::exception_ptr error) { return Outcome(std::nullopt, std::move(error)); }

    bool isSuccess() const { return value_.has_value(); }
    const Value& value() const {
        if (!value_) std::rethrow_exception(error_);
        return *value_;
    }
    Value& value() {
        if (!value_) std::rethrow_exception(error_);
        return *value_;
    }
    const std::exception_ptr& error() const { return error_; }

    // The failure's text; empty for a success.
    std::string errorDescription() const {
        if (!error_) return {};
        try {
            std::rethrow_exception(error_);
        } catch (const std::exception& caught) {
            return caught.what();
        } catch (...) {
            return "unknown error";
        }
    }

private:
    Outcome(std::optional<Value> value, std::exception_ptr error) : value_(std::move(value)), error_(std::move(error)) {}

    std::optional<Value> value_;
    std::exception_ptr error_;
};

}  // namespace susurrant

#pragma once

#include <chrono>
#include <optional>

#include "QuillaryCore/State/StateStore.hpp"

namespace quillary {

// The user's acceptance of the risks of using their own Instagram account,
// kept in the library database. Once recorded it is never cleared here.
class InstagramConsent {
public:
    static constexpr const char* metaKey = "ig_consent_accepted";

    explicit InstagramConsent(StateStore store) : store_(std::move(store)) {}

    // All three throw the database's error.
    bool isAccepted();
    // Records `now` unless a time is already stored: the first acceptance stays.
    void accept(std::chrono::system_clock::time_point now);
    // None when nothing or no readable time is stored.
    std::optional<std::chrono::system_clock::time_point> acceptedAt();

private:
    std::optional<std::string> storedValue();
    StateStore store_;
};

}  // namespace quillary

#pragma once

#include <functional>
#include <string>

namespace quillary {

// Names one callback subscription of an event bus.
struct SubscriptionToken {
    std::string id;  // a random (version 4) UUID in its lower-case text form

    static SubscriptionToken make();

    bool operator==(const SubscriptionToken&) const = default;
};

}  // namespace quillary

template <>
struct std::hash<quillary::SubscriptionToken> {
    std::size_t operator()(const quillary::SubscriptionToken& token) const noexcept {
        return std::hash<std::string>{}(token.id);
    }
};

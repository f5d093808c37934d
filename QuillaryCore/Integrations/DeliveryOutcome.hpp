#pragma once

#include <string>

namespace quillary {

// What one send came to, for a banner or a notification: the page created,
// already delivered, or the failure's text.
struct DeliveryOutcome {
    bool ok = false;
    std::string message;
    bool operator==(const DeliveryOutcome&) const = default;
};

}  // namespace quillary

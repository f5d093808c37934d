#include "QuillaryCore/Models/AccountHealthStatus.hpp"

namespace quillary {

std::string rawValue(AccountHealthStatus status) {
    switch (status) {
        case AccountHealthStatus::ok: return "ok";
        case AccountHealthStatus::reauthNeeded: return "re_auth_needed";
        case AccountHealthStatus::suspended: return "suspended";
        case AccountHealthStatus::transient: return "transient";
    }
    return "";
}

std::optional<AccountHealthStatus> accountHealthStatus(std::string_view text) {
    for (auto status : allAccountHealthStatuses) {
        if (rawValue(status) == text) return status;
    }
    return std::nullopt;
}

}  // namespace quillary

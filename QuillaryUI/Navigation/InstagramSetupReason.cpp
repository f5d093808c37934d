#include "QuillaryUI/Navigation/InstagramSetupReason.hpp"

namespace quillary::ui {

InstagramSetupReason InstagramSetupReason::noAccount(std::optional<std::string> pendingHandle) {
    InstagramSetupReason reason;
    reason.pendingHandle = std::move(pendingHandle);
    return reason;
}

InstagramSetupReason InstagramSetupReason::reauth(std::string accountId, std::optional<std::string> label) {
    InstagramSetupReason reason;
    reason.kind = Kind::reauth;
    reason.accountId = std::move(accountId);
    reason.label = std::move(label);
    return reason;
}

InstagramSetupReason InstagramSetupReason::suspended(std::string accountId) {
    InstagramSetupReason reason;
    reason.kind = Kind::suspended;
    reason.accountId = std::move(accountId);
    return reason;
}

std::string instagramSetupReasonLogName(const InstagramSetupReason& reason) {
    switch (reason.kind) {
    case InstagramSetupReason::Kind::noAccount:
        return std::string("noAccount(pendingHandle:") + (reason.pendingHandle ? "yes" : "no") + ")";
    case InstagramSetupReason::Kind::reauth: return "reauth";
    case InstagramSetupReason::Kind::suspended: return "suspended";
    }
    return "noAccount(pendingHandle:no)";
}

}  // namespace quillary::ui

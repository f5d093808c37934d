#pragma once

#include <optional>
#include <string>

#include <QMetaType>

namespace quillary::ui {

// Why the Instagram setup wizard opens. Travels as itself under "reason"
// of "quillary.openInstagramSetupWizard".
struct InstagramSetupReason {
    enum class Kind { noAccount, reauth, suspended };
    Kind kind = Kind::noAccount;
    // noAccount: a handle waiting to be followed once an account exists.
    std::optional<std::string> pendingHandle;
    // reauth and suspended.
    std::string accountId;
    // reauth only.
    std::optional<std::string> label;

    static InstagramSetupReason noAccount(std::optional<std::string> pendingHandle = std::nullopt);
    static InstagramSetupReason reauth(std::string accountId, std::optional<std::string> label = std::nullopt);
    static InstagramSetupReason suspended(std::string accountId);

    bool operator==(const InstagramSetupReason&) const = default;
};

// The short name a log line gives the reason: "noAccount(pendingHandle:yes)"
// (an empty handle is still a handle), "noAccount(pendingHandle:no)",
// "reauth", "suspended".
std::string instagramSetupReasonLogName(const InstagramSetupReason& reason);

}  // namespace quillary::ui

Q_DECLARE_METATYPE(quillary::ui::InstagramSetupReason)

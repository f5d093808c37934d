#include "QuillaryUI/Background/BackgroundModeController.hpp"

#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"

namespace quillary::ui {
namespace {

const char* caseName(LoginItemStatus status) {
    switch (status) {
    case LoginItemStatus::enabled: return "enabled";
    case LoginItemStatus::notRegistered: return "notRegistered";
    case LoginItemStatus::requiresApproval: return "requiresApproval";
    case LoginItemStatus::notFound: return "notFound";
    case LoginItemStatus::unknown: return "unknown";
    }
    return "unknown";
}

}  // namespace

BackgroundModeController::BackgroundModeController(std::unique_ptr<LoginItemService> loginItem,
                                                   PolicySink applyPolicy, QObject* parent)
    : QObject(parent),
      loginItem_(std::move(loginItem)),
      applyPolicy_(std::move(applyPolicy)),
      loginStatus_(loginItem_->status()) {}

void BackgroundModeController::apply(bool runInBackground, bool firstRunComplete, bool hideDockIcon,
                                     bool windowOpen) {
    runInBackground_ = runInBackground;
    hideDockIcon_ = hideDockIcon;
    windowOpen_ = windowOpen;
    applyLoginItem(firstRunComplete);
    const LoginItemStatus status = loginItem_->status();
    if (status != loginStatus_) {
        loginStatus_ = status;
        emit loginStatusChanged(status);
    }
    applyDockPolicy();
}

// An item the user has to approve, or one the system lost track of, is
// left to the user rather than registered over.
void BackgroundModeController::applyLoginItem(bool firstRunComplete) {
    if (runInBackground_ && firstRunComplete) {
        const LoginItemStatus status = loginItem_->status();
        if (status != LoginItemStatus::notRegistered) {
            Log::debug("Automation", "Login item register skipped", {{"status", caseName(status)}});
            return;
        }
        try {
            loginItem_->registerItem();
        } catch (const std::exception& error) {
            Log::error("Automation", "Login item register failed", {{"error", LogRedaction::errorLogText(error)}});
        }
        return;
    }
    try {
        loginItem_->unregisterItem();
    } catch (const std::exception& error) {
        Log::error("Automation", "Login item unregister failed", {{"error", LogRedaction::errorLogText(error)}});
    }
}

void BackgroundModeController::windowOpened() {
    windowOpen_ = true;
    applyDockPolicy();
}

void BackgroundModeController::windowClosed() {
    windowOpen_ = false;
    applyDockPolicy();
}

void BackgroundModeController::applyDockPolicy() {
    policy_ = hideDockIcon_ && runInBackground_ && !windowOpen_ ? ActivationPolicy::accessory
                                                                : ActivationPolicy::regular;
    if (applyPolicy_) applyPolicy_(policy_);
}

}  // namespace quillary::ui

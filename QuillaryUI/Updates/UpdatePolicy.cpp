#include "QuillaryUI/Updates/UpdatePolicy.hpp"

namespace quillary::ui {

UpdatePolicy::Decision UpdatePolicy::decide(const Inputs& inputs) {
    if (inputs.autoInstall) return Decision::silentInstall;
    if (inputs.skippedVersion && *inputs.skippedVersion == inputs.foundVersion) return Decision::suppress;
    if (inputs.remindAfter && inputs.now < *inputs.remindAfter) return Decision::suppress;
    return Decision::showAvailablePopup;
}

const char* UpdateRouter::caseName(Outcome outcome) {
    switch (outcome) {
    case Outcome::presentedPopup: return "presentedPopup";
    case Outcome::install: return "install";
    case Outcome::suppress: return "suppress";
    }
    return "suppress";
}

UpdateRouter::Outcome UpdateRouter::route(bool userInitiated, const UpdatePolicy::Inputs& inputs,
                                          const std::vector<std::string>& highlights, UpdatePopupPresenting& presenter,
                                          std::function<void()> onInstall, std::function<void()> onRemindLater,
                                          std::function<void()> onSkip) {
    if (!userInitiated) {
        switch (UpdatePolicy::decide(inputs)) {
        case UpdatePolicy::Decision::silentInstall: return Outcome::install;
        case UpdatePolicy::Decision::suppress: return Outcome::suppress;
        case UpdatePolicy::Decision::showAvailablePopup: break;
        }
    }
    presenter.presentAvailable(inputs.foundVersion, highlights, std::move(onInstall), std::move(onRemindLater),
                               std::move(onSkip));
    return Outcome::presentedPopup;
}

}  // namespace quillary::ui

#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillary::ui {

// Shows the update-available popup; the three actions answer its buttons.
class UpdatePopupPresenting {
public:
    virtual ~UpdatePopupPresenting() = default;
    virtual void presentAvailable(const std::string& version, const std::vector<std::string>& highlights,
                                  std::function<void()> onInstall, std::function<void()> onRemindLater,
                                  std::function<void()> onSkip) = 0;
    virtual void dismiss() = 0;
    virtual void bringToFront() {}
};

// What to do with an update that was found.
namespace UpdatePolicy {

enum class Decision { silentInstall, suppress, showAvailablePopup };

struct Inputs {
    bool autoInstall = true;
    std::string foundVersion;
    std::optional<std::string> skippedVersion;
    std::optional<std::chrono::system_clock::time_point> remindAfter;
    std::chrono::system_clock::time_point now;
};

Decision decide(const Inputs& inputs);

}  // namespace UpdatePolicy

namespace UpdateRouter {

enum class Outcome { presentedPopup, install, suppress };

// "presentedPopup", "install", "suppress".
const char* caseName(Outcome outcome);

// A check the user started always shows the popup; a background one
// installs, stays quiet or shows it as the policy says.
Outcome route(bool userInitiated, const UpdatePolicy::Inputs& inputs, const std::vector<std::string>& highlights,
              UpdatePopupPresenting& presenter, std::function<void()> onInstall, std::function<void()> onRemindLater,
              std::function<void()> onSkip);

}  // namespace UpdateRouter

}  // namespace quillary::ui

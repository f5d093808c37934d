#include "QuillaryUI/Navigation/AppModeController.hpp"

#include "Platform/UserDefaults/UserDefaults.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"

namespace quillary::ui {
namespace {

template <typename Write>
void persist(Write write) {
    try {
        write();
    } catch (const std::exception& error) {
        Log::warn("AppShell", "AppModeController: could not store the app mode", {{"error", LogRedaction::errorLogText(error)}});
    }
}

}  // namespace

std::string_view rawValue(AppMode mode) { return mode == AppMode::power ? "power" : "background"; }

AppModeController::AppModeController(platform::userdefaults::UserDefaults& defaults, Now secondsSince1970,
                                     QObject* parent)
    : QObject(parent),
      defaults_(defaults),
      now_(std::move(secondsSince1970)),
      mode_(defaults.stringValue("appMode") == "power" ? AppMode::power : AppMode::background),
      powerRevertAfterQueue_(defaults.boolValue("powerRevertAfterQueue").value_or(true)) {}

void AppModeController::setMode(AppMode mode) {
    const bool changed = mode != mode_;
    mode_ = mode;
    persist([&] {
        defaults_.setString("appMode", std::string(rawValue(mode)));
        if (mode == AppMode::power) {
            defaults_.setDouble("powerSessionStart", now_());
        } else {
            defaults_.remove("powerSessionStart");
        }
    });
    if (changed) emit modeChanged(mode);
}

void AppModeController::setPowerRevertAfterQueue(bool revert) {
    powerRevertAfterQueue_ = revert;
    persist([&] { defaults_.setBool("powerRevertAfterQueue", revert); });
}

void AppModeController::toggle() { setMode(mode_ == AppMode::background ? AppMode::power : AppMode::background); }

void AppModeController::enterBatterySaver() {
    if (mode_ == AppMode::background) return;
    modeBeforeBatterySaver_ = mode_;
    setMode(AppMode::background);
}

void AppModeController::exitBatterySaver() {
    if (!modeBeforeBatterySaver_) return;
    const AppMode remembered = *modeBeforeBatterySaver_;
    modeBeforeBatterySaver_.reset();
    setMode(remembered);
}

void AppModeController::notifyQueueFinished() {
    if (mode_ == AppMode::power && powerRevertAfterQueue_) setMode(AppMode::background);
}

}  // namespace quillary::ui

#include "Quillary/Updates/QuillaryUpdaterDriver.hpp"

#include <algorithm>

#include <QApplication>

#include "Quillary/Updates/UpdateProgressPanel.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/State/SettingsStore.hpp"
#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/UpdaterSettingsBridge.hpp"

namespace quillary::app {
namespace {

constexpr std::chrono::hours remindLaterDelay{24};

// Settings as stored, or none when the file exists but cannot be read (so
// a choice is never written over a file the user may still repair).
std::optional<Settings> storedSettings(const std::filesystem::path& url) {
    try {
        return SettingsStore::load(url, false);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string text(std::string_view key) { return ui::L(key).toStdString(); }

// Release notes as plain text: markup tags dropped, blank ends trimmed.
std::string plainNotes(const std::string& notes) {
    std::string plain;
    for (std::size_t index = 0; index < notes.size(); ++index) {
        const std::size_t close = notes[index] == '<' ? notes.find('>', index + 1) : std::string::npos;
        if (close != std::string::npos && close > index + 1) {
            index = close;
            continue;
        }
        plain += notes[index];
    }
    const auto first = plain.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return plain.substr(first, plain.find_last_not_of(" \t\r\n") - first + 1);
}

// The application comes to the front with its windows, ignoring others.
void activateApplication() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->isWindow()) {
            window->raise();
            window->activateWindow();
            return;
        }
    }
}

}  // namespace

QuillaryUpdaterDriver::QuillaryUpdaterDriver(ui::UpdatePopupPresenting& presenter, Quiesce preRelaunchQuiesce,
                                             Alerts alerts, std::filesystem::path settingsURL,
                                             std::function<std::chrono::system_clock::time_point()> now)
    : presenter_(presenter),
      preRelaunchQuiesce_(std::move(preRelaunchQuiesce)),
      alerts_(std::move(alerts)),
      settingsURL_(std::move(settingsURL)),
      now_(std::move(now)) {}

std::pair<bool, bool> QuillaryUpdaterDriver::permissionReply() const {
    Log::debug("Update", "QuillaryUpdaterDriver: auto-replied to permission request");
    return {true, storedSettings(settingsURL_).value_or(Settings{}).autoInstallUpdates};
}

void QuillaryUpdaterDriver::userInitiatedCheckStarted() {
    isUserInitiatedCheck_ = true;
    Log::info("Update", "QuillaryUpdaterDriver: user-initiated update check started");
}

void QuillaryUpdaterDriver::updateFound(const FoundUpdate& update, bool userInitiated, Reply reply) {
    auto replied = std::make_shared<bool>(false);
    auto once = [replied, reply](Choice choice) {
        if (*replied) return;
        *replied = true;
        reply(choice);
    };
    isUserInitiatedCheck_ = false;
    const Settings settings = storedSettings(settingsURL_).value_or(Settings{});
    lastFoundVersion_ = update.displayVersion;
    const std::vector<std::string> highlights = highlightsFor(update);
    const std::string releaseLink = !update.infoLink.empty() ? update.infoLink : update.downloadLink;
    ui::UpdatePolicy::Inputs inputs{settings.autoInstallUpdates, update.displayVersion, settings.skippedUpdateVersion,
                                    settings.updateRemindAfter, now_()};
    const std::string version = update.displayVersion;
    const auto outcome = ui::UpdateRouter::route(
        userInitiated, inputs, highlights, presenter_, [once] { once(Choice::install); },
        [this, once] {
            persistRemindLater();
            once(Choice::dismiss);
        },
        [this, once, version] {
            persistSkip(version);
            once(Choice::skip);
        });
    Log::info("Update", "QuillaryUpdaterDriver: update found",
              {{"version", version}, {"userInitiated", userInitiated ? "true" : "false"},
               {"outcome", ui::UpdateRouter::caseName(outcome)}});
    switch (outcome) {
    case ui::UpdateRouter::Outcome::install: once(Choice::install); break;
    case ui::UpdateRouter::Outcome::suppress: once(Choice::dismiss); break;
    case ui::UpdateRouter::Outcome::presentedPopup:
        ui::UpdaterSettingsBridge::shared().notifyUpdateAvailablePopupShown(version, releaseLink);
        break;
    }
}

std::vector<std::string> QuillaryUpdaterDriver::highlightsFor(const FoundUpdate& update) {
    std::string notes = plainNotes(update.description);
    if (notes.empty()) return {};
    return {std::move(notes)};
}

void QuillaryUpdaterDriver::releaseNotesFailed(const std::string& description) {
    Log::debug("Update", "QuillaryUpdaterDriver: release notes failed to download (ignored, unused)",
               {{"error", description}});
}

void QuillaryUpdaterDriver::noUpdateFound(std::function<void()> acknowledge) {
    if (isUserInitiatedCheck_) {
        alerts_.information(text("You're up to date"), text("Quillary is already running the latest version."));
    }
    isUserInitiatedCheck_ = false;
    acknowledge();
}

void QuillaryUpdaterDriver::updaterError(const std::string& description, std::function<void()> acknowledge) {
    Log::error("Update", "QuillaryUpdaterDriver: updater error", {{"error", description}});
    presenter_.dismiss();
    closeProgressWindow();
    alerts_.warning(text("Update check failed"), description);
    isUserInitiatedCheck_ = false;
    acknowledge();
}

// A panel still open from an earlier download goes first.
void QuillaryUpdaterDriver::downloadStarted(std::function<void()> cancel) {
    expected_ = 0;
    received_ = 0;
    closeProgressWindow();
    presentProgress(text("Downloading update…"), std::nullopt, std::move(cancel));
}

void QuillaryUpdaterDriver::expectedContentLength(std::uint64_t bytes) { expected_ = bytes; }

void QuillaryUpdaterDriver::dataReceived(std::uint64_t bytes) {
    received_ += bytes;
    if (expected_ == 0) return;
    show(text("Downloading update…"), std::min(double(received_) / double(expected_), 1.0));
}

void QuillaryUpdaterDriver::extractionStarted() {
    show(text("Extracting update…"), std::nullopt);
    progressState_->setCanCancel(false);
}

void QuillaryUpdaterDriver::extractionProgress(double fraction) { show(text("Extracting update…"), fraction); }

void QuillaryUpdaterDriver::readyToInstallAndRelaunch(Reply reply) {
    show(text("Installing update…"), std::nullopt);
    progressState_->setCanCancel(false);
    ui::UpdaterSettingsBridge::shared().notifyAutoInstallPending(lastFoundVersion_);
    preRelaunchQuiesce_([reply] { reply(Choice::install); });
}

void QuillaryUpdaterDriver::installing(bool applicationTerminated) {
    show(text("Installing update…"), std::nullopt);
    progressState_->setCanCancel(false);
    Log::info("Update", "QuillaryUpdaterDriver: installing update",
              {{"applicationTerminated", applicationTerminated ? "true" : "false"}});
}

void QuillaryUpdaterDriver::installed(bool relaunched, std::function<void()> acknowledge) {
    Log::info("Update", "QuillaryUpdaterDriver: update installed", {{"relaunched", relaunched ? "true" : "false"}});
    closeProgressWindow();
    acknowledge();
}

void QuillaryUpdaterDriver::showUpdateInFocus() {
    presenter_.bringToFront();
    if (progressWindow_) progressWindow_->makeKeyAndOrderFront();
    activateApplication();
}

void QuillaryUpdaterDriver::dismissUpdateInstallation() {
    presenter_.dismiss();
    closeProgressWindow();
}

void QuillaryUpdaterDriver::show(const std::string& title, std::optional<double> fraction) {
    if (!progressState_) {
        presentProgress(title, fraction, {});
        return;
    }
    progressState_->setTitle(title);
    progressState_->setProgress(fraction);
}

void QuillaryUpdaterDriver::presentProgress(const std::string& title, std::optional<double> progress,
                                            std::function<void()> onCancel) {
    progressState_ = std::make_unique<ProgressState>(title, progress, std::move(onCancel));
    progressWindow_ = std::make_unique<FloatingUpdateWindow::Window>(new UpdateProgressPanel(*progressState_));
    progressWindow_->centreOnScreen();
    progressWindow_->orderFront();
}

// Both go on the next turn: the panel's Cancel may be what called us.
void QuillaryUpdaterDriver::closeProgressWindow() {
    if (progressWindow_) {
        progressWindow_->hide();
        progressWindow_.release()->deleteLater();
    }
    if (progressState_) progressState_.release()->deleteLater();
}

void QuillaryUpdaterDriver::persistRemindLater() {
    std::error_code missing;
    const bool exists = std::filesystem::exists(settingsURL_, missing);
    std::optional<Settings> settings = storedSettings(settingsURL_);
    if (!settings && exists) return;
    Settings updated = settings.value_or(Settings{});
    updated.updateRemindAfter = now_() + remindLaterDelay;
    try {
        SettingsStore::save(updated, settingsURL_);
    } catch (const std::exception&) {
        // Unsaved, the reminder only comes back at the next check: nothing to tell the user.
    }
    Log::info("Update", "QuillaryUpdaterDriver: remind-later snoozed 24h");
}

void QuillaryUpdaterDriver::persistSkip(const std::string& version) {
    std::error_code missing;
    const bool exists = std::filesystem::exists(settingsURL_, missing);
    std::optional<Settings> settings = storedSettings(settingsURL_);
    if (!settings && exists) return;
    Settings updated = settings.value_or(Settings{});
    updated.skippedUpdateVersion = version;
    try {
        SettingsStore::save(updated, settingsURL_);
    } catch (const std::exception&) {
        // Unsaved, the skipped version is only offered again at the next check.
    }
    Log::info("Update", "QuillaryUpdaterDriver: skipped version", {{"version", version}});
}

}  // namespace quillary::app

#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Quillary/Updates/FloatingUpdateWindow.hpp"
#include "Quillary/Updates/ProgressState.hpp"
#include "QuillaryUI/Updates/UpdatePolicy.hpp"

namespace quillary::app {

// Everything an update shows, answered for the updater: the permission
// request without asking, the policy for each found update, one floating
// progress panel while it downloads and installs, and the alerts of a
// user-started check. Main thread.
class QuillaryUpdaterDriver {
public:
    enum class Choice { install, skip, dismiss };
    struct FoundUpdate {
        std::string displayVersion;
        std::string infoLink;
        std::string downloadLink;
        std::string description;
    };
    // The modal alerts, informational or warning.
    struct Alerts {
        std::function<void(const std::string& title, const std::string& text)> information;
        std::function<void(const std::string& title, const std::string& text)> warning;
    };
    using Reply = std::function<void(Choice)>;
    using Quiesce = std::function<void(std::function<void()> done)>;

    QuillaryUpdaterDriver(ui::UpdatePopupPresenting& presenter, Quiesce preRelaunchQuiesce, Alerts alerts,
                          std::filesystem::path settingsURL,
                          std::function<std::chrono::system_clock::time_point()> now);

    // Automatic checks on, downloads as the setting says.
    std::pair<bool, bool> permissionReply() const;
    void userInitiatedCheckStarted();
    void updateFound(const FoundUpdate& update, bool userInitiated, Reply reply);
    void releaseNotesFailed(const std::string& description);
    void noUpdateFound(std::function<void()> acknowledge);
    void updaterError(const std::string& description, std::function<void()> acknowledge);
    void downloadStarted(std::function<void()> cancel);
    void expectedContentLength(std::uint64_t bytes);
    void dataReceived(std::uint64_t bytes);
    void extractionStarted();
    void extractionProgress(double fraction);
    void readyToInstallAndRelaunch(Reply reply);
    void installing(bool applicationTerminated);
    void installed(bool relaunched, std::function<void()> acknowledge);
    void showUpdateInFocus();
    void dismissUpdateInstallation();

    // The open progress panel's state and window; none while no panel is open.
    const ProgressState* progress() const { return progressState_.get(); }
    FloatingUpdateWindow::Window* progressWindow() const { return progressWindow_.get(); }

    // The popup's highlights for a found update: the release notes as plain
    // text (markup tags dropped), or none.
    static std::vector<std::string> highlightsFor(const FoundUpdate& update);

private:
    // Changes the open panel in place, or opens one without Cancel.
    void show(const std::string& title, std::optional<double> fraction);
    void presentProgress(const std::string& title, std::optional<double> progress, std::function<void()> onCancel);
    void closeProgressWindow();
    void persistRemindLater();
    void persistSkip(const std::string& version);

    ui::UpdatePopupPresenting& presenter_;
    Quiesce preRelaunchQuiesce_;
    Alerts alerts_;
    std::filesystem::path settingsURL_;
    std::function<std::chrono::system_clock::time_point()> now_;
    bool isUserInitiatedCheck_ = false;
    std::uint64_t expected_ = 0;
    std::uint64_t received_ = 0;
    std::string lastFoundVersion_;
    // After the state, so the window showing it goes first.
    std::unique_ptr<ProgressState> progressState_;
    std::unique_ptr<FloatingUpdateWindow::Window> progressWindow_;
};

}  // namespace quillary::app

#include "QuillaryUI/Navigation/StartupSequence.hpp"

#include <set>

#include <QUrl>

#include "Platform/Concurrency/MainQueue.hpp"
#include "Platform/UserDefaults/UserDefaults.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Events/Event.hpp"
#include "QuillaryCore/Distribution/SystemSnapshot.hpp"
#include "QuillaryCore/Navigation/StartupTabMigration.hpp"
#include "QuillaryCore/Navigation/StartupTabResolver.hpp"
#include "QuillaryUI/Navigation/DeepLinkInbox.hpp"
#include "QuillaryUI/Navigation/ShellState.hpp"
#include "QuillaryUI/Updates/UpdateResumeMarker.hpp"

namespace quillary::ui {

StartupSequence::StartupSequence(ShellState& state, platform::userdefaults::UserDefaults& defaults,
                                 Services services, std::string currentVersion)
    : state_(state), defaults_(defaults), services_(std::move(services)), currentVersion_(std::move(currentVersion)) {}

StartupSequence::~StartupSequence() {
    *alive_ = false;
    if (updateCheck_.joinable()) updateCheck_.join();
    if (libraryCount_.joinable()) libraryCount_.join();
}

void StartupSequence::run() {
    Log::info("System", "Startup system snapshot\n" + SystemSnapshot::corePart(currentVersion_));
    if (services_.installQuitDrainHandler) services_.installQuitDrainHandler();
    if (!services_.loadData) {
        afterLoad();
        return;
    }
    services_.loadData([this, alive = alive_] {
        if (*alive) afterLoad();
    });
}

void StartupSequence::afterLoad() {
    const Settings settings = services_.currentSettings ? services_.currentSettings() : Settings{};
    DeepLinkInbox::shared().markReady();
    refreshLibraryNewCount();
    checkForUpdate(settings);
    if (!didCheckWizard_) {
        didCheckWizard_ = true;
        if (settings.disclaimerAcceptedAt.empty() && services_.openFirstRunWizard) services_.openFirstRunWizard();
    }
    decideWhatsNewAndResume();
    applyStartupTab(settings);
}

std::string StartupSequence::checkedReleaseURL(const std::string& url) {
    const QUrl link(QString::fromStdString(url), QUrl::StrictMode);
    if (!link.isValid() || link.scheme() != "https" || link.host() != releaseHost || !link.userInfo().isEmpty() ||
        link.port(443) != 443)
        return {};
    return url;
}

void StartupSequence::checkForUpdate(const Settings& settings) {
    if (!settings.updateCheckEnabled || !services_.checkForUpdate || updateCheck_.joinable()) return;
    auto check = services_.checkForUpdate;
    auto announce = services_.announceUpdate;
    updateCheck_ = std::jthread([check, announce, settings, alive = alive_] {
        std::function<void()> report;
        try {
            const UpdateChecker::UpdateInfo info = check(settings);
            report = [info, announce, alive] {
                if (!*alive) return;
                if (!info.isUpdateAvailable) {
                    Log::debug("Update", "Update check: up to date", {{"current", info.currentVersion}});
                    return;
                }
                const std::string link = checkedReleaseURL(info.releaseURL);
                if (link.empty()) {
                    Log::warn("Update", "Update check: release link is not a page of the release site — left out",
                              {{"url", info.releaseURL}});
                }
                if (announce) announce(info.latestVersion, link);
            };
        } catch (const std::exception& error) {
            report = [message = std::string(error.what()), alive] {
                if (*alive) Log::debug("Update", "Update check failed (ignored)", {{"error", message}});
            };
        }
        platform::concurrency::MainQueue::post(std::move(report));
    });
}

void StartupSequence::refreshLibraryNewCount() {
    if (!services_.doneCountSince || libraryCount_.joinable()) return;
    const char* key = "quillary.libraryLastOpenedAt";
    if (!defaults_.stringValue(key)) {
        // A first run counts nothing as new.
        try {
            defaults_.setString(key, Event::nowISO());
        } catch (const std::exception&) {
            // Unsaved, the next start is a first run again and counts nothing either.
        }
    }
    const std::string since = defaults_.stringValue(key).value_or(Event::nowISO());
    libraryCount_ = std::jthread([count = services_.doneCountSince, since, alive = alive_, this] {
        std::int64_t done = 0;
        try {
            done = count(since);
        } catch (const std::exception&) {
            done = 0;
        }
        platform::concurrency::MainQueue::post([done, alive, this] {
            if (!*alive) return;
            state_.libraryNewCount = int(done);
            if (services_.stateChanged) services_.stateChanged();
        });
    });
}

void StartupSequence::decideWhatsNewAndResume() {
    if (didCheckWhatsNew_) return;
    didCheckWhatsNew_ = true;
    if (!defaults_.stringValue("whatsNew.lastSeenVersion")) {
        try {
            defaults_.setString("whatsNew.lastSeenVersion", currentVersion_);
        } catch (const std::exception& error) {
            Log::error("WhatsNew", "WhatsNew: could not store the baseline version", {{"error", error.what()}});
        }
        Log::info("WhatsNew", "WhatsNew: fresh install — baseline persisted, no sheet", {{"version", currentVersion_}});
    }
    UpdateResumeMarker marker(defaults_);
    if (marker.isSet()) {
        marker.clear();
        Log::info("Update", "Update: resuming queue after update relaunch");
        if (services_.startQueue) services_.startQueue();
    }
}

void StartupSequence::applyStartupTab(const Settings& settings) {
    if (didApplyStartupTab_) return;
    didApplyStartupTab_ = true;
    const SidebarItem item =
        resolveStartupTab(settings.openOnLastUsedTab, defaults_.stringValue("lastUsedTab"), settings.startupTab);
    if (state_.selectedItem == item) return;
    state_.suppressHistoryPush = true;
    state_.select(item);
}

SidebarItem StartupSequence::resolveStartupTab(bool openOnLastUsed, const std::optional<std::string>& lastUsed,
                                               const std::string& startupTab) {
    const char* fallback = "Shows";
    const std::string candidate = StartupTabResolver::resolve(openOnLastUsed, lastUsed, startupTab, fallback);
    std::set<std::string> known;
    for (SidebarItem item : allSidebarItems()) known.insert(std::string(id(item)));
    const std::string migrated = StartupTabMigration::migrate(candidate, known, fallback);
    return sidebarItemFromRawValue(migrated).value_or(SidebarItem::shows);
}

}  // namespace quillary::ui

#include "QuillaryUI/Navigation/StartupSequence.hpp"

#include <set>

#include <QUrl>

#include "Platform/Concurrency/MainQueue.hpp"
#include "Platform/UserDefaults/UserDefaults.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"
#include "QuillaryCore/Distribution/SystemSnapshot.hpp"
#include "QuillaryCore/Events/Event.hpp"
#include "QuillaryCore/Navigation/StartupTabMigration.hpp"
#include "QuillaryCore/Navigation/StartupTabResolver.hpp"
#include "QuillaryUI/Navigation/DeepLinkInbox.hpp"
#include "QuillaryUI/Navigation/ShellState.hpp"
#include "QuillaryUI/Updates/UpdateResumeMarker.hpp"

namespace quillary::ui {
namespace {

using Step = std::function<void(std::function<void()>)>;

// A step that finishes as soon as it has run.
Step immediate(std::function<void()> body) {
    return [body = std::move(body)](std::function<void()> next) {
        body();
        next();
    };
}

// A step whose service calls back when done; skipped without one.
Step awaited(const std::function<void(std::function<void()>)>& service) {
    return [service](std::function<void()> next) {
        if (service) {
            service(std::move(next));
        } else {
            next();
        }
    };
}

void callIf(const std::function<void()>& service) {
    if (service) service();
}

std::string joinedToolNames(const std::vector<ManagedTool>& tools) {
    std::string text;
    for (ManagedTool tool : tools) text += (text.empty() ? "" : ",") + rawValue(tool);
    return text;
}

}  // namespace

StartupSequence::StartupSequence(ShellState& state, platform::userdefaults::UserDefaults& defaults,
                                 Services services, std::string currentVersion)
    : state_(state), defaults_(defaults), services_(std::move(services)), currentVersion_(std::move(currentVersion)) {}

StartupSequence::~StartupSequence() {
    *alive_ = false;
    workers_.clear();
}

Settings StartupSequence::settings() const { return services_.currentSettings ? services_.currentSettings() : Settings{}; }

void StartupSequence::run() { advance(std::make_shared<std::vector<Step>>(steps()), 0); }

void StartupSequence::advance(std::shared_ptr<std::vector<Step>> remaining, std::size_t index) {
    if (index >= remaining->size()) return;
    (*remaining)[index]([this, remaining, index, alive = alive_] {
        if (*alive) advance(remaining, index + 1);
    });
}

std::vector<StartupSequence::Step> StartupSequence::steps() {
    return {
        immediate([this] { Log::info("System", "Startup system snapshot\n" + SystemSnapshot::corePart(currentVersion_)); }),
        immediate([this] { callIf(services_.applyBackgroundMode); }),
        immediate([this] { callIf(services_.installQuitDrainHandler); }),
        immediate([this] { callIf(services_.createIngestCoordinator); }),
        immediate([this] { callIf(services_.installUpdateHandlers); }),
        awaited(services_.loadData),
        // Before the load the data hub holds the built-in settings, in which
        // the first run is not complete: only now do the stored ones count.
        immediate([this] { callIf(services_.applyBackgroundMode); }),
        immediate([] { DeepLinkInbox::shared().markReady(); }),
        // The queue is assembled on a worker; what follows needs it.
        awaited(services_.awaitQueue),
        immediate([this] {
            if (services_.autoStartQueue) services_.autoStartQueue(settings());
        }),
        [this](Done next) { offerQwenDownload(std::move(next)); },
        immediate([this] { callIf(services_.startPowerCoordinator); }),
        immediate([this] { callIf(services_.startMemoryPressureCoordinator); }),
        [this](Done next) { checkTools(std::move(next)); },
        awaited(services_.runWatchlistScan),
        awaited(services_.runMaintenance),
        immediate([this] { callIf(services_.startMaintenanceLoop); }),
        immediate([this] { callIf(services_.startLowDiskWarning); }),
        awaited(services_.refreshStatusSnapshot),
        [this](Done next) { refreshLibraryNewCount(std::move(next)); },
        immediate([this] { checkForUpdate(settings()); }),
        immediate([this] { decideFirstRunWizard(); }),
        immediate([this] { decideWhatsNewAndResume(); }),
        immediate([this] { applyStartupTab(settings()); }),
        immediate([this] { callIf(services_.updateQueueDisplayMaps); }),
        immediate([this] { callIf(services_.trimImageCache); }),
        immediate([this] { callIf(services_.preloadArtwork); }),
        immediate([this] {
            if (services_.applyQueueMode) services_.applyQueueMode(settings());
        }),
        awaited(services_.startAutomationDaemon),
        immediate([this] { callIf(services_.startWebhookDispatcher); }),
        immediate([this] { callIf(services_.startIntegrationDispatcher); }),
        immediate([this] { callIf(services_.startObservers); }),
        immediate([this] { callIf(services_.stateChanged); }),
    };
}

template <typename Value>
void StartupSequence::offMainThread(std::function<Value()> work, std::function<void(Value)> deliver) {
    workers_.emplace_back([work = std::move(work), deliver = std::move(deliver), alive = alive_] {
        auto value = std::make_shared<Value>(work());
        platform::concurrency::MainQueue::post([deliver, value, alive] {
            if (*alive) deliver(std::move(*value));
        });
    });
}

void StartupSequence::offerQwenDownload(Done next) {
    if (!services_.qwenProvisionerIfNeeded) return next();
    auto needed = services_.qwenProvisionerIfNeeded;
    offMainThread<std::optional<ModelProvisioner>>(
        [needed, settings = settings()]() -> std::optional<ModelProvisioner> {
            try {
                return needed(settings);
            } catch (const std::exception& error) {
                Log::warn("Provisioning", "Startup: could not tell whether the Qwen3 model is on this computer",
                          {{"error", LogRedaction::errorLogText(error)}});
                return std::nullopt;
            }
        },
        [this, next](std::optional<ModelProvisioner> provisioner) {
            if (provisioner) {
                if (defaults_.boolValue(qwenDownloadConsentedKey).value_or(false)) {
                    if (services_.startModelDownload) services_.startModelDownload(std::move(*provisioner));
                } else if (services_.askQwenDownloadConsent) {
                    services_.askQwenDownloadConsent(std::move(*provisioner));
                }
            }
            next();
        });
}

void StartupSequence::checkTools(Done next) {
    if (!services_.missingRequiredTools) return next();
    offMainThread<std::vector<ManagedTool>>(services_.missingRequiredTools, [this, next](std::vector<ManagedTool> missing) {
        // Before the disclaimer the first-run wizard installs the tools itself.
        if (!missing.empty() && !settings().disclaimerAcceptedAt.empty()) {
            state_.missingRequiredTools = missing;
            state_.showMissingToolsBanner = true;
            Log::warn("AppShell", "Startup: required tools missing", {{"missing", joinedToolNames(missing)}});
        }
        next();
    });
}

std::string StartupSequence::checkedReleaseURL(const std::string& url) {
    const QUrl link(QString::fromStdString(url), QUrl::StrictMode);
    if (!link.isValid() || link.scheme() != "https" || link.host() != releaseHost || !link.userInfo().isEmpty() ||
        link.port(443) != 443)
        return {};
    return url;
}

// Not awaited: a slow release service holds up nothing.
void StartupSequence::checkForUpdate(const Settings& settings) {
    if (!settings.updateCheckEnabled || !services_.checkForUpdate) return;
    auto check = services_.checkForUpdate;
    auto announce = services_.announceUpdate;
    offMainThread<std::function<void()>>(
        [check, announce, settings]() -> std::function<void()> {
            try {
                const UpdateChecker::UpdateInfo info = check(settings);
                return [info, announce] {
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
                return [message = std::string(error.what())] {
                    Log::debug("Update", "Update check failed (ignored)", {{"error", message}});
                };
            }
        },
        [](std::function<void()> report) { report(); });
}

void StartupSequence::refreshLibraryNewCount(Done next) {
    if (!services_.doneCountSince) return next();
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
    offMainThread<std::int64_t>(
        [count = services_.doneCountSince, since]() -> std::int64_t {
            try {
                return count(since);
            } catch (const std::exception&) {
                return 0;
            }
        },
        [this, next](std::int64_t done) {
            state_.libraryNewCount = int(done);
            if (services_.stateChanged) services_.stateChanged();
            next();
        });
}

void StartupSequence::decideFirstRunWizard() {
    if (didCheckWizard_) return;
    didCheckWizard_ = true;
    if (settings().disclaimerAcceptedAt.empty() && services_.openFirstRunWizard) services_.openFirstRunWizard();
}

void StartupSequence::decideWhatsNewAndResume() {
    if (didCheckWhatsNew_) return;
    didCheckWhatsNew_ = true;
    if (!defaults_.stringValue("whatsNew.lastSeenVersion")) {
        try {
            defaults_.setString("whatsNew.lastSeenVersion", currentVersion_);
        } catch (const std::exception& error) {
            Log::error("WhatsNew", "WhatsNew: could not store the baseline version", {{"error", LogRedaction::errorLogText(error)}});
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

#include "QuillaryUI/Navigation/AppShellNotificationHandlers.hpp"

#include <QPointer>
#include <QTimer>

#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/YouTube/YouTubeLinkRules.hpp"
#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/Navigation/RoutedQueue.hpp"
#include "QuillaryUI/Navigation/ShellState.hpp"
#include "QuillaryUI/Notifications/AppNotificationCenter.hpp"
#include "QuillaryUI/Notifications/AppNotificationPayload.hpp"
#include "QuillaryUI/Support/LinkForLog.hpp"

namespace quillary::ui {
namespace {

namespace Payload = AppNotificationPayload;

constexpr const char* noGuid = "—";

AppShellNotificationHandlers::After timerAfter(QObject* context) {
    return [context](std::chrono::milliseconds delay, std::function<void()> task) {
        QTimer::singleShot(delay, context, std::move(task));
    };
}

std::optional<ErrorBannerAction> bannerAction(const QVariantMap& userInfo, const char* key) {
    const std::optional<std::string> raw = Payload::text(userInfo, key);
    return raw ? errorBannerActionFromRawValue(*raw) : std::nullopt;
}

std::string outcomeLogText(const YouTubeIntakeOutcome& outcome) {
    switch (outcome.kind) {
    case YouTubeIntakeOutcome::Kind::savedCaptions: return "savedCaptions(guid: " + outcome.guid + ")";
    case YouTubeIntakeOutcome::Kind::enqueued: return "enqueued(guid: " + outcome.guid + ")";
    case YouTubeIntakeOutcome::Kind::failed: return "failed(message: " + outcome.message + ")";
    }
    return "failed";
}

}  // namespace

AppShellNotificationHandlers::AppShellNotificationHandlers(ShellState& state, Services services,
                                                           AppNotificationCenter& center, After after,
                                                           QObject* parent)
    : QObject(parent),
      state_(state),
      services_(std::move(services)),
      center_(center),
      after_(after ? std::move(after) : timerAfter(this)) {
    connect(&center_, &AppNotificationCenter::posted, this,
            [this](const QString& name, const QVariantMap& userInfo, const QVariant& object) {
                handle(name, userInfo, object);
            });
}

const std::vector<const char*>& AppShellNotificationHandlers::names() {
    static const std::vector<const char*> all{
        openRepairToolNotification,      showAboutSheetNotification,        showWizardNotification,
        navigateToTabNotification,       enqueueAndShowQueueNotification,   sendToIntegrationNotification,
        youTubeIntakeNotification,       showLibraryTranscriptNotification, showFailedEpisodeNotification,
        showQueueNotification,           refreshAllNotification,            showDeletedNotification,
        runWatchlistScanNotification,    showErrorNotification,             stateStoreUnavailableNotification};
    return all;
}

bool AppShellNotificationHandlers::handle(const QString& name, const QVariantMap& userInfo, const QVariant& object) {
    const std::string key = name.toStdString();
    if (key == openRepairToolNotification) {
        openRepairTool(userInfo);
    } else if (key == showAboutSheetNotification) {
        state_.showAbout = true;
    } else if (key == showWizardNotification) {
        showWizard();
    } else if (key == navigateToTabNotification) {
        navigateToTab(userInfo);
    } else if (key == enqueueAndShowQueueNotification) {
        enqueueAndShowQueue(userInfo);
    } else if (key == sendToIntegrationNotification) {
        sendToIntegration(userInfo);
    } else if (key == youTubeIntakeNotification) {
        youTubeIntake(object);
    } else if (key == showLibraryTranscriptNotification) {
        showLibraryTranscript(userInfo);
    } else if (key == showFailedEpisodeNotification) {
        showFailedEpisode(userInfo);
    } else if (key == showQueueNotification) {
        Log::info("ShowsView", "AppShell: route to Queue tab");
        state_.select(SidebarItem::queue);
    } else if (key == refreshAllNotification) {
        if (services_.refreshAll) services_.refreshAll();
    } else if (key == showDeletedNotification) {
        showDeleted(userInfo);
    } else if (key == runWatchlistScanNotification) {
        if (services_.runWatchlistScan) services_.runWatchlistScan();
    } else if (key == showErrorNotification) {
        showError(userInfo);
    } else if (key == stateStoreUnavailableNotification) {
        stateStoreUnavailable();
    } else {
        return false;
    }
    changed();
    return true;
}

void AppShellNotificationHandlers::openRepairTool(const QVariantMap& userInfo) {
    state_.repairContext = RepairContext::from(userInfo);
    Log::info("AppShell", "AppShell: open Repair tool", {{"hasContext", state_.repairContext ? "true" : "false"}});
    state_.showRepairTool = true;
}

void AppShellNotificationHandlers::showWizard() {
    Log::info("AppShell", "Settings: re-present first-run wizard (cancellable replay)");
    state_.firstRunTourPending = false;
    state_.showWizard = true;
}

void AppShellNotificationHandlers::navigateToTab(const QVariantMap& userInfo) {
    const std::optional<std::string> tab = Payload::text(userInfo, "tab");
    if (!tab) return;
    if (const std::optional<SidebarItem> item = sidebarItemFromRawValue(*tab)) state_.select(*item);
}

void AppShellNotificationHandlers::enqueueAndShowQueue(const QVariantMap& userInfo) {
    const std::vector<std::string> guids = Payload::texts(userInfo, "guids");
    if (guids.empty()) return;
    RoutedQueue* queue = services_.queue ? services_.queue() : nullptr;
    if (queue == nullptr || !queue->isAvailable()) {
        queueUnavailable(guids.size());
        return;
    }
    const bool upNext = Payload::text(userInfo, "mode") == "addToUpNext";
    queue->finishedGuids(guids, [self = QPointer(this), guids, upNext](std::set<std::string> finished) {
        if (!self) return;
        self->enqueuePending(guids, finished, upNext);
        self->changed();
    });
}

void AppShellNotificationHandlers::enqueuePending(const std::vector<std::string>& guids,
                                                  const std::set<std::string>& finished, bool upNext) {
    RoutedQueue* queue = services_.queue ? services_.queue() : nullptr;
    if (queue == nullptr) return;
    std::vector<std::string> pending;
    for (const std::string& guid : guids) {
        if (!finished.contains(guid)) pending.push_back(guid);
    }
    if (pending.empty()) {
        Log::info("Ingest", "AppShell: nothing to queue — everything added is already transcribed",
                  {{"count", std::to_string(guids.size())}});
        if (guids.size() == 1) {
            center_.post(showLibraryTranscriptNotification, {{"guid", QString::fromStdString(guids.front())}});
        } else {
            state_.select(SidebarItem::library);
        }
        return;
    }
    if (!finished.empty()) {
        Log::info("Ingest", "AppShell: skipping already-transcribed guids in this add",
                  {{"skipped", std::to_string(finished.size())}});
    }
    const std::string count = std::to_string(pending.size());
    if (upNext) {
        Log::info("Ingest", "AppShell: add to Up Next + show Queue", {{"count", count}});
        queue->addToUpNext(pending);
    } else {
        Log::info("Ingest", "AppShell: play next (enqueue front) + show Queue", {{"count", count}});
        if (pending.size() == 1) {
            queue->enqueueFrontAndStart(pending.front(), true);
        } else {
            queue->enqueueBatchAndRouteOnComplete(pending);
        }
    }
    state_.select(SidebarItem::queue);
}

// Nothing can be stored without the library database: say so instead of
// showing a queue that did not change.
void AppShellNotificationHandlers::queueUnavailable(std::size_t count) {
    Log::error("Ingest", "AppShell: nothing queued — the queue database is unavailable",
               {{"count", std::to_string(count)}});
    center_.post(showErrorNotification,
                 {{"title", L("Couldn't add to the queue")},
                  {"detail", L("Quillary couldn't open its download queue database. Restart Quillary to fix this.")},
                  {"action", "viewLogs"}});
}

void AppShellNotificationHandlers::sendToIntegration(const QVariantMap& userInfo) {
    const std::vector<std::string> guids = Payload::texts(userInfo, "guids");
    const std::string target = Payload::text(userInfo, "to").value_or("notion");
    if (guids.empty() || target != "notion" || !services_.sendToIntegration) return;
    services_.sendToIntegration(guids, target);
}

void AppShellNotificationHandlers::youTubeIntake(const QVariant& object) {
    const std::optional<std::string> link = Payload::objectText(object);
    if (!link) return;
    // The link came from outside the application: only YouTube's own video
    // pages go on to the downloader.
    if (!YouTubeLinkRules::isVideoPageURL(*link)) {
        Log::warn("YouTubeIntake", "AppShell: YouTube intake ignored — not a YouTube video link",
                  {{"url", linkForLog(*link)}});
        return;
    }
    const Settings settings = services_.settings ? services_.settings() : Settings{};
    if (settings.youtubeLinkAction == YouTubeLinkAction::queueSilently && services_.extractAndSave) {
        youTubeIntakeInBackground(*link, settings);
    } else {
        youTubeIntakeOnAddTab(*link);
    }
}

void AppShellNotificationHandlers::youTubeIntakeInBackground(const std::string& link, const Settings& settings) {
    if (services_.setYoutubeIntake) services_.setYoutubeIntake(YouTubeIntake{link, YouTubeIntake::Extracting{}});
    // The window may have closed by the time the intake ends.
    auto finish = [self = QPointer(this), link](YouTubeIntakeOutcome outcome) {
        if (self) self->youTubeIntakeFinished(link, outcome);
    };
    services_.extractAndSave(link, settings, finish);
}

void AppShellNotificationHandlers::youTubeIntakeFinished(const std::string& link, const YouTubeIntakeOutcome& outcome) {
    YouTubeIntake intake{link, YouTubeIntake::Extracting{}};
    std::string detail;
    switch (outcome.kind) {
    case YouTubeIntakeOutcome::Kind::savedCaptions:
        intake.status = YouTubeIntake::Saved{outcome.guid};
        detail = L("The video's captions were saved to your Library.").toStdString();
        break;
    case YouTubeIntakeOutcome::Kind::enqueued:
        intake.status = YouTubeIntake::Queued{outcome.guid};
        detail = L("The video had no captions, so it was added to the queue for transcription.").toStdString();
        break;
    case YouTubeIntakeOutcome::Kind::failed:
        intake.status = YouTubeIntake::Failed{outcome.message};
        detail = outcome.message;
        break;
    }
    if (services_.setYoutubeIntake) services_.setYoutubeIntake(intake);
    const bool success = outcome.kind != YouTubeIntakeOutcome::Kind::failed;
    auto record = [self = QPointer(this), link, success, outcome, detail] {
        if (!self) return;
        if (self->services_.seedYouTubeIntake) {
            self->services_.seedYouTubeIntake(link, success,
                                              success ? std::optional(outcome.guid) : std::nullopt, detail);
        }
        Log::info("YouTubeIntake", "AppShell: YouTube intake outcome", {{"outcome", outcomeLogText(outcome)}});
        self->changed();
    };
    if (services_.reloadLibrary) {
        services_.reloadLibrary(record);
    } else {
        record();
    }
}

void AppShellNotificationHandlers::youTubeIntakeOnAddTab(const std::string& link) {
    if (services_.bringWindowForward) services_.bringWindowForward();
    state_.select(SidebarItem::add);
    if (services_.setYoutubeIntake) services_.setYoutubeIntake(std::nullopt);
    if (services_.setExplorerLoadRequest) services_.setExplorerLoadRequest(link);
    center_.postNextTurn(youTubeExplorerLoadNotification, {}, QString::fromStdString(link));
    Log::info("YouTubeIntake", "AppShell: YouTube intake → Add tab", {{"url", linkForLog(link)}});
}

void AppShellNotificationHandlers::showLibraryTranscript(const QVariantMap& userInfo) {
    const std::optional<std::string> guid = Payload::text(userInfo, "guid");
    if (!guid) return;
    state_.select(SidebarItem::library);
    if (services_.selectLibraryEpisode) services_.selectLibraryEpisode(*guid);
}

void AppShellNotificationHandlers::showFailedEpisode(const QVariantMap& userInfo) {
    const std::string guid = Payload::text(userInfo, "guid").value_or(noGuid);
    Log::info("ShowsView", "AppShell: route to Status (failure) for episode", {{"guid", guid}});
    state_.select(SidebarItem::notifications);
    if (guid != noGuid && services_.selectFailureItem) services_.selectFailureItem(guid);
}

void AppShellNotificationHandlers::showDeleted(const QVariantMap& userInfo) {
    const std::string slug = Payload::text(userInfo, "slug").value_or(noGuid);
    Log::info("AppShell", "AppShell: show deleted — refreshing queue snapshot", {{"slug", slug}});
    if (RoutedQueue* queue = services_.queue ? services_.queue() : nullptr) queue->reloadSnapshot();
}

void AppShellNotificationHandlers::showError(const QVariantMap& userInfo) {
    ErrorBannerContent content;
    content.title = Payload::text(userInfo, "title").value_or(L("Something went wrong").toStdString());
    content.detail = Payload::text(userInfo, "detail").value_or("");
    content.action = bannerAction(userInfo, "action");
    content.secondaryAction = bannerAction(userInfo, "action2");
    content.style = Payload::text(userInfo, "style") == "success" ? ErrorBannerContent::Style::success
                                                                  : ErrorBannerContent::Style::error;
    if (content.style == ErrorBannerContent::Style::error && services_.seedError) {
        services_.seedError(content.title, content.detail);
    }
    state_.errorBanner = content;
    const std::uint64_t serial = ++bannerSerial_;
    after_(bannerLifetime, [this, serial] {
        if (serial != bannerSerial_ || !state_.errorBanner) return;
        state_.errorBanner.reset();
        changed();
    });
}

void AppShellNotificationHandlers::stateStoreUnavailable() {
    ErrorBannerContent content;
    content.title = L("Queue disabled — restart required").toStdString();
    content.detail = L("Quillary couldn't open its download queue database, so new downloads and transcriptions "
                       "won't be saved. Restart Quillary to fix this.")
                         .toStdString();
    content.action = ErrorBannerAction::viewLogs;
    Log::error("AppShell", "AppShell: state store unavailable — showing persistent queue-disabled banner");
    if (services_.seedError) services_.seedError(content.title, content.detail);
    state_.stateStoreUnavailableBanner = content;
}

void AppShellNotificationHandlers::changed() {
    if (services_.stateChanged) services_.stateChanged();
}

}  // namespace quillary::ui

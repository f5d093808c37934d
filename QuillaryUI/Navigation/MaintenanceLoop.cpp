#include "QuillaryUI/Navigation/MaintenanceLoop.hpp"

#include <QTimer>

#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/Support/BackgroundTasks.hpp"
#include "QuillaryUI/Updates/QueueQuiescing.hpp"

namespace quillary::ui {
namespace {

bool started = false;
constexpr double bytesPerGb = 1'000'000'000.0;

}  // namespace

MaintenanceLoop::MaintenanceLoop(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)), tasks_(std::make_unique<BackgroundTasks>(true)) {}

MaintenanceLoop::~MaintenanceLoop() { tasks_->waitForDone(); }

bool MaintenanceLoop::loopStarted() { return started; }

void MaintenanceLoop::startLoop() {
    if (started) return;
    started = true;
    scheduleNext();
}

void MaintenanceLoop::scheduleNext() {
    QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(interval), this,
                       [this] { runMaintenance([this] { scheduleNext(); }); });
}

std::map<std::string, std::int64_t> MaintenanceLoop::retentionOverrides(const std::vector<Show>& shows) {
    std::map<std::string, std::int64_t> overrides;
    for (const Show& show : shows) overrides.emplace(show.slug, show.mediaRetentionOverrideDays);
    return overrides;
}

std::string MaintenanceLoop::showTitle(const std::vector<Show>& shows, const std::string& slug) {
    for (const Show& show : shows) {
        if (show.slug == slug) return show.title;
    }
    return slug;
}

void MaintenanceLoop::runMaintenance(std::function<void()> done) {
    const Settings settings = services_.settings ? services_.settings() : Settings{};
    auto pass = [services = services_, settings]() -> std::optional<MaintenanceReport> {
        if (!services.runPass) return std::nullopt;
        const std::vector<Show> shows = services.loadShows ? services.loadShows() : std::vector<Show>{};
        return services.runPass(settings, retentionOverrides(shows));
    };
    tasks_->run(this, pass, [this, settings, done](std::optional<MaintenanceReport> report) {
        advanceBackfillCampaigns([this, settings, done, report](bool) {
            if (report) applyReport(*report, settings);
            if (done) done();
        });
    });
}

void MaintenanceLoop::applyReport(const MaintenanceReport& report, const Settings& settings) {
    QueueQuiescing* queue = services_.queue ? services_.queue() : nullptr;
    if (report.shouldPauseForDisk && queue != nullptr && queue->runState() == QueueRunState::running) {
        const Settings current = services_.settings ? services_.settings() : settings;
        Log::warn("Maintenance", "Maintenance: low disk — pausing queue",
                  {{"freeGb", std::to_string(report.freeBytes / 1'000'000'000)},
                   {"minGb", std::to_string(current.diskGuardMinFreeGb)}});
        queue->pause();
        if (services_.showError) {
            services_.showError(
                {{"title", L("Low disk space — queue paused")},
                 {"detail", L("Quillary paused transcription because your computer is nearly out of disk space. Open "
                              "Manage Storage to remove files you no longer need, and empty the Trash — trashed items "
                              "keep taking up space until it's emptied. Then press Start to continue.")},
                 {"action", "manageStorage"},
                 {"action2", "openTrash"}});
        }
    }
    if (report.capNearFull && services_.seedStorageWarning) {
        services_.seedStorageWarning(double(report.capUsedBytes) / bytesPerGb, settings.mediaStorageCapGb);
    }
    if (report.capEvictedCount > 0 && services_.seedMediaEvicted) {
        services_.seedMediaEvicted(report.capEvictedCount, double(report.capFreedBytes) / bytesPerGb);
    }
}

void MaintenanceLoop::advanceBackfillCampaigns(std::function<void(bool enqueued)> done) {
    if (!services_.hasNotificationStore || !services_.hasNotificationStore() || !services_.advanceCampaigns) {
        done(false);
        return;
    }
    using Finished = std::pair<std::vector<std::pair<std::string, std::string>>, bool>;
    auto advance = [services = services_]() -> Finished {
        const std::vector<Show> shows = services.loadShows ? services.loadShows() : std::vector<Show>{};
        const CampaignAdvance result = services.advanceCampaigns(shows);
        Finished finished{{}, result.enqueued};
        for (const std::string& slug : result.finishedSlugs) finished.first.emplace_back(slug, showTitle(shows, slug));
        return finished;
    };
    tasks_->run(this, advance, [this, done](Finished result) {
        if (services_.seedBackfillComplete) {
            for (const auto& [slug, title] : result.first) services_.seedBackfillComplete(slug, title);
        }
        done(result.second);
    });
}

}  // namespace quillary::ui

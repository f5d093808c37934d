#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QObject>
#include <QVariantMap>

#include "QuillaryCore/Maintenance/MaintenanceReport.hpp"
#include "QuillaryCore/Models/Settings.hpp"
#include "QuillaryCore/Models/Show.hpp"

namespace quillary::ui {

class BackgroundTasks;
class QueueQuiescing;

// The back-catalogue campaigns after one advance.
struct CampaignAdvance {
    std::vector<std::string> finishedSlugs;
    bool enqueued = false;
};

// The window's side of the housekeeping: a pass off the interface thread,
// then its effects (the queue paused on low disk with a banner, storage
// notices), the campaigns moved on, and the pass repeated every six hours.
// Main thread.
class MaintenanceLoop : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::hours interval{6};

    struct Services {
        std::function<Settings()> settings;
        std::function<QueueQuiescing*()> queue;
        // Blocks: the followed shows; none when the file cannot be read.
        std::function<std::vector<Show>()> loadShows;
        // Blocks: one pass of the maintenance runner over the library, with
        // the shows' retention overrides; none when the library cannot be
        // opened.
        std::function<std::optional<MaintenanceReport>(const Settings&, const std::map<std::string, std::int64_t>&)>
            runPass;
        // Blocks: advances every campaign and removes the finished ones'
        // records.
        std::function<CampaignAdvance(const std::vector<Show>&)> advanceCampaigns;
        // The notification store; none until it exists.
        std::function<bool()> hasNotificationStore;
        std::function<void(double usedGb, std::int64_t capGb)> seedStorageWarning;
        std::function<void(std::int64_t count, double freedGb)> seedMediaEvicted;
        std::function<void(const std::string& slug, const std::string& title)> seedBackfillComplete;
        std::function<void(const QVariantMap& banner)> showError;
    };

    explicit MaintenanceLoop(Services services, QObject* parent = nullptr);
    ~MaintenanceLoop() override;

    // One loop per process, however many windows ask.
    void startLoop();
    static bool loopStarted();
    void runMaintenance(std::function<void()> done = {});
    // False at once without a notification store.
    void advanceBackfillCampaigns(std::function<void(bool enqueued)> done);

    // The first show's value counts for a slug followed twice.
    static std::map<std::string, std::int64_t> retentionOverrides(const std::vector<Show>& shows);
    // The first followed show's title, or the slug of a show no longer followed.
    static std::string showTitle(const std::vector<Show>& shows, const std::string& slug);
    void applyReport(const MaintenanceReport& report, const Settings& settings);

private:
    void scheduleNext();

    Services services_;
    std::unique_ptr<BackgroundTasks> tasks_;
};

}  // namespace quillary::ui

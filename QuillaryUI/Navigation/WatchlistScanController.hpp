#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include <QObject>

#include "QuillaryCore/Events/Event.hpp"
#include "QuillaryCore/Models/Settings.hpp"
#include "QuillaryUI/Navigation/WatchlistScan.hpp"
#include "QuillaryUI/Screens/Watchlist/WatchlistViewModel.hpp"

namespace quillary::ui {

class BackgroundTasks;

// Runs the keyword scans for the main window: at most one full scan at a
// time, a scan of each new transcript, progress and results written to the
// watchlist's model, every new hit recorded as a notice and published as a
// "keyword.match" event. Main thread; the work runs on workers.
class WatchlistScanController : public QObject {
    Q_OBJECT
public:
    struct Services {
        std::function<Settings()> settings;
        std::function<void(const std::string& id, const std::string& termLabel, const std::string& showTitle,
                           const std::string& snippet)>
            seedKeywordHit;
        // Defaults to the shared event bus.
        std::function<void(const Event&)> publish;
        // Defaults to an error banner.
        std::function<void(const std::string& title, const std::string& detail)> showError;
        std::filesystem::path databaseURL;
        std::filesystem::path dataFolder;
    };

    WatchlistScanController(WatchlistViewModel& model, Services services, QObject* parent = nullptr);
    ~WatchlistScanController() override;

    // The settings' terms when none are given. `finished` runs once the
    // results are applied, also when nothing was started.
    void runFull(std::optional<std::vector<WatchTerm>> terms = std::nullopt, std::function<void()> finished = {});
    void runForNewTranscript(const std::string& guid, std::function<void()> finished = {});

signals:
    void modelChanged();

private:
    WatchlistScan::Inputs inputs(std::vector<WatchTerm> terms) const;
    void applyFull(const WatchlistScan::Result& result, const std::vector<WatchTerm>& terms);
    void report(const std::vector<WatchlistHitRow>& hits, const std::vector<WatchTerm>& terms);
    void onMain(std::function<void()> task);

    WatchlistViewModel& model_;
    Services services_;
    std::stop_source fullScanStop_;
    std::unique_ptr<BackgroundTasks> tasks_;
};

}  // namespace quillary::ui

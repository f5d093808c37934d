#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>

#include "QuillaryCore/Automation/AutoDownloadStore.hpp"
#include "QuillaryCore/Models/Settings.hpp"
#include "QuillaryCore/State/StateStore.hpp"
#include "QuillaryPro/Automation/QuillaryProModule.hpp"
#include "QuillaryUI/Support/BackgroundTasks.hpp"

namespace quillary::ui {

// The main window's automation daemon: the automation module, started when
// the daily check is on, over a library connection of its own. Its poll is
// the ingest coordinator's refresh of every followed show (not started by
// the user); its drain reads the followed shows off the interface thread
// and starts the queue for the auto-download ones. Main thread.
class AutomationDaemon : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void()>;

    struct Services {
        std::function<Settings()> currentSettings;
        // Blocks (runs on a worker): the daemon's own read-write connection
        // with migrations applied, or none when it cannot be opened.
        std::function<std::optional<StateStore>()> openStore;
        // The ingest coordinator's refresh of all shows; empty without one.
        // Calls its argument on the main thread when done.
        std::function<void(Done)> refreshAll;
        // The queue started for just these shows; empty without a queue.
        std::function<void(const std::vector<std::string>& slugs)> startQueue;
        std::filesystem::path watchlistURL;
        AutoDownloadStore autoDownload = AutoDownloadStore::standard();
    };

    explicit AutomationDaemon(Services services, QObject* parent = nullptr);
    ~AutomationDaemon() override;

    // Nothing when the daily check is off or a module is held. A library
    // that cannot be opened leaves the daemon off for the session, with an
    // error banner.
    void start(Done done);
    // Stops a held module, then starts again when the daily check is on.
    void restart(Done done = {});
    // When the window goes without background running.
    void stop();
    bool isRunning() const { return module_ != nullptr; }

    // The main-thread call `work`, made from a worker that waits for it to
    // call back or for the stop token.
    static void waitForMain(QObject* context, const std::function<void(Done)>& work, std::stop_token stop);

private:
    void startModule(StateStore store, const Settings& settings, Done done);
    pro::AutomationRunner::Operation pollFeeds();
    pro::AutomationRunner::Operation drainQueue();

    Services services_;
    std::unique_ptr<pro::QuillaryProModule> module_;
    bool opening_ = false;
    BackgroundTasks tasks_;
};

}  // namespace quillary::ui

#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QObject>
#include <QString>

#include "QuillaryCore/Models/Settings.hpp"
#include "QuillaryUI/Navigation/AutomationDaemon.hpp"
#include "QuillaryUI/Navigation/ProvisioningCoordinator.hpp"
#include "QuillaryUI/Navigation/QwenDownloadConsent.hpp"
#include "QuillaryUI/Navigation/ShellBackgroundMode.hpp"
#include "QuillaryUI/Navigation/ShellChangeHandlers.hpp"
#include "QuillaryUI/Navigation/ShellDispatchers.hpp"
#include "QuillaryUI/Navigation/StartupSequence.hpp"
#include "QuillaryUI/Screens/Shows/ShowsViewModel.hpp"
#include "QuillaryUI/Support/BackgroundTasks.hpp"

namespace platform::userdefaults {
class UserDefaults;
}

namespace quillary::ui {

class AppShell;
class IngestCoordinator;
class LiveDataLoader;
class QueueController;
struct CreatorProfile;

// The services the main window makes when it first appears, and the
// start-up sequence that wires them to the data hub, the queue and each
// other: the ingest coordinator, background mode with its tray item, the
// update hooks, the settings' change handlers, the Qwen3 download with its
// consent and the reconnect flow's storage. The shell's reactions (power,
// scans, maintenance, low disk, observers) are started by the sequence, in
// its order. One per main window; main thread.
class ShellStartup : public QObject {
    Q_OBJECT
public:
    // What the application does for the window.
    struct Actions {
        std::function<void()> showWindow;
        std::function<void()> quit;
        // A desktop notification.
        std::function<void(const QString& title, const QString& body)> notify;
        // Blocks: the release service's answer for the settings.
        std::function<UpdateChecker::UpdateInfo(const Settings&)> checkForUpdate;
    };

    ShellStartup(AppShell& shell, LiveDataLoader& liveData, platform::userdefaults::UserDefaults& defaults,
                 Actions actions, QObject* parent = nullptr);
    ~ShellStartup() override;

    void run();
    // The queue controller, assembled on a worker, joins the window.
    void queueJoined(std::shared_ptr<QueueController> queue);

    ShellBackgroundMode& backgroundMode() { return background_; }
    QwenDownloadConsent& qwenConsent() { return consent_; }
    ProvisioningCoordinator& provisioning() { return provisioning_; }
    IngestCoordinator* ingestCoordinator() const { return ingest_.get(); }

    // The queue's maps from show slug to artwork (shows with artwork only)
    // and to display name; the first entry of a slug listed twice counts.
    static std::map<std::string, std::string> artworkBySlug(const std::vector<ShowsViewModel::ShowItem>& shows);
    static std::map<std::string, std::string> displayNameBySlug(const std::vector<ShowsViewModel::ShowItem>& shows);
    // The artwork to warm the image cache with: the shows', then the
    // creators', each a link that reads as a URL.
    static std::vector<std::string> artworkToPreload(const std::vector<ShowsViewModel::ShowItem>& shows,
                                                     const std::vector<CreatorProfile>& creators);

private:
    StartupSequence::Services sequenceServices();
    void wireReconnect();
    void installQuitDrainHandler();
    void createIngestCoordinator();
    void installUpdateHandlers();
    void ingestReconnected(const std::string& slug, std::function<void(bool found)> done);
    void announceUpdate(const std::string& version, const std::string& releaseURL);
    AutomationDaemon::Services automationServices();

    AppShell& shell_;
    LiveDataLoader& liveData_;
    platform::userdefaults::UserDefaults& defaults_;
    Actions actions_;
    Settings previousSettings_;
    std::shared_ptr<QueueController> queue_;
    std::vector<std::function<void()>> queueWaiters_;
    std::unique_ptr<IngestCoordinator> ingest_;
    // After the ingest coordinator, which its poll uses: it goes first.
    AutomationDaemon automation_;
    ShellBackgroundMode background_;
    ShellChangeHandlers changeHandlers_;
    ProvisioningCoordinator provisioning_;
    QwenDownloadConsent consent_;
    BackgroundTasks tasks_;
    ShellDispatchers dispatchers_;
    // Last: its steps call into everything above.
    StartupSequence sequence_;
};

}  // namespace quillary::ui

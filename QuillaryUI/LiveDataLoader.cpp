#include "QuillaryUI/LiveDataLoader.hpp"

#include <system_error>

#include <QTimer>
#include <QVariantMap>

#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"
#include "QuillaryCore/Foundation/Paths.hpp"
#include "QuillaryCore/State/SettingsStore.hpp"
#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/Notifications/AppNotificationCenter.hpp"

namespace quillary::ui {
namespace fs = std::filesystem;
namespace {

constexpr const char* kComponent = "LiveData";

}  // namespace

LiveDataLoader::LiveDataLoader(QObject* parent)
    : QObject(parent),
      libraryVM_(std::make_shared<LibraryViewModel>(std::vector<LibraryShowItem>{},
                                                    [](const std::string&) { return std::vector<Episode>{}; })),
      showsVM_(std::make_shared<ShowsViewModel>()),
      failedVM_(std::make_shared<FailedViewModel>()),
      watchlistVM_(std::make_shared<WatchlistViewModel>()),
      settingsPersistenceURL_(Paths::settingsURL()) {}

LiveDataLoader::~LiveDataLoader() = default;

void LiveDataLoader::setYoutubeIntake(std::optional<YouTubeIntake> intake) {
    youtubeIntake_ = std::move(intake);
    notify(Property::youtubeIntake);
}

void LiveDataLoader::setExplorerLoadRequest(std::optional<std::string> link) {
    explorerLoadRequest_ = std::move(link);
    notify(Property::explorerLoadRequest);
}

void LiveDataLoader::reload(Done resumed) {
    Log::debug(kComponent, "LiveDataLoader.reload() triggered");
    reloadWaiters_.push_back(std::move(resumed));
    requestReloadCycle();
}

void LiveDataLoader::requestReloadCycle() {
    if (isReloadLoadRunning_) {
        reloadFollowUpRequested_ = true;
        return;
    }
    if (isReloadDebouncing_) return;
    isReloadDebouncing_ = true;
    QTimer::singleShot(reloadDelay, this, [this] { runReloadCycle(); });
}

void LiveDataLoader::runReloadCycle() {
    isReloadDebouncing_ = false;
    isReloadLoadRunning_ = true;
    isLoaded_ = false;
    notify(Property::isLoaded);
    load([this] { finishLoadOfCycle(); });
}

void LiveDataLoader::finishLoadOfCycle() {
    if (reloadFollowUpRequested_) {
        reloadFollowUpRequested_ = false;
        isLoaded_ = false;
        notify(Property::isLoaded);
        load([this] { finishLoadOfCycle(); });
        return;
    }
    isReloadLoadRunning_ = false;
    std::vector<Done> waiters;
    waiters.swap(reloadWaiters_);
    for (Done& resume : waiters) {
        if (resume) resume();
    }
}

void LiveDataLoader::applySettings(const Settings& settings) {
    settings_ = settings;
    notify(Property::settings);
    settingsWrites_.start([settings, url = settingsPersistenceURL_] {
        try {
            SettingsStore::save(settings, url);
        } catch (const std::exception& error) {
            Log::error(kComponent, "Settings: persist-on-change failed", {{"error", LogRedaction::errorLogText(error)}});
        }
    });
}

fs::path LiveDataLoader::corruptBackupPath(const fs::path& path) {
    fs::path backup = path;
    const std::string extension = path.extension().string();
    backup.replace_extension(extension.empty() ? std::string(".corrupt-backup") : extension + ".corrupt-backup");
    return backup;
}

void LiveDataLoader::handleCorruptFile(const fs::path& path, const QString& kindLabel, const std::string& error) {
    Log::error(kComponent, "LiveDataLoader: config file failed to parse — falling back to defaults",
               {{"path", path.string()}, {"error", error}});
    const fs::path backup = corruptBackupPath(path);
    std::error_code failure;
    if (fs::exists(backup, failure)) fs::remove(backup, failure);
    if (!failure) fs::copy_file(path, backup, fs::copy_options::overwrite_existing, failure);
    if (!failure) {
        Log::info(kComponent, "LiveDataLoader: corrupt config backed up", {{"backup", backup.string()}});
    } else {
        Log::error(kComponent, "LiveDataLoader: failed to back up corrupt config",
                   {{"path", path.string()}, {"error", failure.message()}});
    }
    QVariantMap info;
    info["title"] = LText("Couldn't load %@", {kindLabel});
    info["detail"] = LText("The file was unreadable, so Quillary started with defaults instead. Your original file "
                           "was saved to %@ — check the log for details.",
                           {QString::fromStdString(backup.filename().string())});
    info["action"] = "viewLogs";
    AppNotificationCenter::shared().post(showErrorNotification, info);
}

void LiveDataLoader::setProgress(std::int64_t done, std::int64_t total, double fraction) {
    loadProgressDone_ = done;
    loadProgressTotal_ = total;
    loadProgress_ = fraction;
    notify(Property::loadProgress);
}

void LiveDataLoader::waitForBackgroundWork() {
    workers_.waitForDone();
    settingsWrites_.waitForDone();
}

}  // namespace quillary::ui

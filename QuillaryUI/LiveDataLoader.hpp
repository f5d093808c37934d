#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>

#include "QuillaryCore/Models/Settings.hpp"
#include "QuillaryCore/Models/Show.hpp"
#include "QuillaryCore/Shows/AggregatedCreator.hpp"
#include "QuillaryUI/LoadedData.hpp"
#include "QuillaryUI/StatusSnapshot.hpp"
#include "QuillaryUI/Support/BackgroundTasks.hpp"
#include "QuillaryUI/YouTubeIntake.hpp"
#include "QuillaryUI/Screens/Watchlist/WatchlistViewModel.hpp"

namespace quillary::ui {

// The one object through which the main window's screens see the library:
// it fills their models from watchlist.yaml, settings.yaml and state.sqlite
// and turns the interface's many reload requests into few loads. It lives on
// the interface thread; every read of a file or the database runs on its
// workers and comes back as a queued call.
class LiveDataLoader : public QObject {
    Q_OBJECT
public:
    // What `assigned` names: every published property.
    enum class Property {
        libraryVM, showsVM, failedVM, settings, isLoaded, loadProgress, creatorProfile, creatorItems,
        allCreatorProfiles, creatorItemsByID, creatorNameBySlug, watchlistVM, transcribedEpisodes, orphanedShowSlugs,
        statusSnapshot, showHealthBySlug, youtubeIntake, explorerLoadRequest
    };
    Q_ENUM(Property)

    using Done = std::function<void()>;
    using ProgressCallback = std::function<void(std::int64_t done, std::int64_t total)>;

    static constexpr std::chrono::milliseconds reloadDelay{300};

    explicit LiveDataLoader(QObject* parent = nullptr);
    ~LiveDataLoader() override;

    const std::shared_ptr<LibraryViewModel>& libraryVM() const { return libraryVM_; }
    const std::shared_ptr<const ShowsViewModel>& showsVM() const { return showsVM_; }
    const std::shared_ptr<const FailedViewModel>& failedVM() const { return failedVM_; }
    std::shared_ptr<const WatchlistViewModel> watchlistVM() const { return watchlistVM_; }
    // The one watchlist model of the hub's life: a load replaces its data
    // and leaves the scan's progress alone, so a reload during a keyword
    // scan keeps the scan's guard. The scans write to it and then call
    // `watchlistChanged`.
    WatchlistViewModel& watchlistModel() { return *watchlistVM_; }
    void watchlistChanged() { notify(Property::watchlistVM); }
    const Settings& settings() const { return settings_; }
    bool isLoaded() const { return isLoaded_; }
    double loadProgress() const { return loadProgress_; }
    std::int64_t loadProgressDone() const { return loadProgressDone_; }
    std::int64_t loadProgressTotal() const { return loadProgressTotal_; }
    const CreatorProfile& creatorProfile() const { return creatorProfile_; }
    const std::vector<CreatorItem>& creatorItems() const { return creatorItems_; }
    const std::vector<CreatorProfile>& allCreatorProfiles() const { return allCreatorProfiles_; }
    const std::map<std::string, std::vector<CreatorItem>>& creatorItemsByID() const { return creatorItemsByID_; }
    const std::map<std::string, std::string>& creatorNameBySlug() const { return creatorNameBySlug_; }
    const std::vector<TranscribedEpisodeRef>& transcribedEpisodes() const { return transcribedEpisodes_; }
    const std::vector<OrphanedShow>& orphanedShowSlugs() const { return orphanedShowSlugs_; }
    const StatusSnapshot& statusSnapshot() const { return statusSnapshot_; }
    const std::map<std::string, ShowHealth>& showHealthBySlug() const { return showHealthBySlug_; }
    const std::optional<YouTubeIntake>& youtubeIntake() const { return youtubeIntake_; }
    const std::optional<std::string>& explorerLoadRequest() const { return explorerLoadRequest_; }
    void setYoutubeIntake(std::optional<YouTubeIntake> intake);
    void setExplorerLoadRequest(std::optional<std::string> link);

    // The reader the last published load opened; screens' on-demand reads use it.
    const std::optional<StateReader>& reader() const { return reader_; }

    // Calls `resumed` once a load that started after this call has published
    // (or been overtaken by a newer one). Requests within 0.3 s share one
    // load, requests during a load share one more. Callers are resumed in
    // call order, on the interface thread.
    void reload(Done resumed = {});
    // One load; does nothing while the hub is loaded. The start-up sequence
    // calls it once directly, everything else goes through reload().
    void load(Done done = {});
    // Assigns at once, then writes settings.yaml in the background; a
    // failed write is logged and the new settings stay.
    void applySettings(const Settings& settings);
    const std::filesystem::path& settingsPersistenceURL() const { return settingsPersistenceURL_; }
    void setSettingsPersistenceURL(std::filesystem::path url) { settingsPersistenceURL_ = std::move(url); }

    // Recomputes statusSnapshot and showHealthBySlug in the background.
    void refreshStatusSnapshot(Done done = {});

    // A person's items, read once per load and kept until the next.
    void creatorItems(const std::string& creatorID, std::function<void(std::vector<CreatorItem>)> result);
    std::optional<std::string> showSlug(const std::string& creatorID, SourceKind source) const;

    // The guard of the two YAML files: a file that cannot be read or parsed
    // is copied aside (name + ".corrupt-backup"), a banner is posted and the
    // fallback is used. The damaged file is left as it is.
    template <typename Value>
    static Value loadWithCorruptionGuard(const std::filesystem::path& path, const QString& kindLabel,
                                         const std::function<Value()>& attempt,
                                         const std::function<Value()>& fallback) {
        try {
            return attempt();
        } catch (const std::exception& error) {
            handleCorruptFile(path, kindLabel, error.what());
            return fallback();
        }
    }
    static std::filesystem::path corruptBackupPath(const std::filesystem::path& path);

    // The whole read of one load; blocks, never throws.
    static LoadedData buildLoadedData(const std::vector<Show>& shows, const ProgressCallback& progress);
    static CreatorProfile toCreatorProfile(const AggregatedCreator& creator,
                                           const std::optional<std::string>& lastUpdatedOverride);
    // Blocks: a person's 50 newest episodes across the member shows.
    static std::vector<CreatorItem> fetchCreatorItems(std::optional<StateReader> reader,
                                                      const std::vector<CreatorShowRef>& refs);
    // "5. Mar 2024" for a date that starts year-month-day, else its first ten characters.
    static std::string formattedDate(const std::string& pubDate);
    // "59 min", "1h 30m".
    static std::string formatDuration(std::int64_t seconds);

    // For tests: blocks until every background job has ended.
    void waitForBackgroundWork();

signals:
    void assigned(LiveDataLoader::Property property);

private:
    struct LoadInputs;
    static void handleCorruptFile(const std::filesystem::path& path, const QString& kindLabel, const std::string& error);
    static LoadInputs readLoadInputs(const ProgressCallback& progress);

    void requestReloadCycle();
    void runReloadCycle();
    void finishLoadOfCycle();
    void publish(std::uint64_t generation, LoadInputs inputs, std::chrono::steady_clock::time_point started);
    std::shared_ptr<LibraryViewModel> makeLibraryModel(const LoadedData& data, const Settings& settings);
    // Blocks: the transcript check that searches the folders and caches what
    // it finds (and what it does not) in the library database.
    static std::set<std::string> fullTranscriptCheck(const std::vector<Episode>& episodes,
                                                     const std::vector<std::filesystem::path>& roots,
                                                     QPointer<LiveDataLoader> hub);
    void checkFirstShowTranscripts(const std::shared_ptr<LibraryViewModel>& model, std::vector<Episode> episodes);
    ProgressCallback assemblyProgress();
    void setProgress(std::int64_t done, std::int64_t total, double fraction);
    void notify(Property property) { emit assigned(property); }

    std::shared_ptr<LibraryViewModel> libraryVM_;
    std::shared_ptr<const ShowsViewModel> showsVM_;
    std::shared_ptr<const FailedViewModel> failedVM_;
    Settings settings_;
    bool isLoaded_ = false;
    double loadProgress_ = 0;
    std::int64_t loadProgressDone_ = 0;
    std::int64_t loadProgressTotal_ = 0;
    CreatorProfile creatorProfile_ = CreatorProfile::placeholder();
    std::vector<CreatorItem> creatorItems_;
    std::vector<CreatorProfile> allCreatorProfiles_;
    std::map<std::string, std::vector<CreatorItem>> creatorItemsByID_;
    std::map<std::string, std::string> creatorNameBySlug_;
    std::shared_ptr<WatchlistViewModel> watchlistVM_;
    std::vector<TranscribedEpisodeRef> transcribedEpisodes_;
    std::vector<OrphanedShow> orphanedShowSlugs_;
    StatusSnapshot statusSnapshot_;
    std::map<std::string, ShowHealth> showHealthBySlug_;
    std::optional<YouTubeIntake> youtubeIntake_;
    std::optional<std::string> explorerLoadRequest_;

    std::optional<StateReader> reader_;
    std::map<std::string, std::vector<CreatorShowRef>> creatorShowsByID_;
    std::filesystem::path settingsPersistenceURL_;
    bool isReloadDebouncing_ = false;
    bool isReloadLoadRunning_ = false;
    bool reloadFollowUpRequested_ = false;
    std::vector<Done> reloadWaiters_;
    // Each load and each status refresh takes the next number; an older
    // one that finishes after a newer one has published is dropped.
    std::uint64_t loadGeneration_ = 0;
    std::uint64_t publishedLoadGeneration_ = 0;
    std::uint64_t statusGeneration_ = 0;
    std::uint64_t publishedStatusGeneration_ = 0;

    // Last, so workers stop before the state they report into goes.
    BackgroundTasks settingsWrites_{true};
    BackgroundTasks workers_;
};

}  // namespace quillary::ui

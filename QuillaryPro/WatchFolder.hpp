#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Platform/Files/UserTrash.hpp"
#include "QuillaryCore/Models/Settings.hpp"
#include "QuillaryCore/State/StateStore.hpp"

namespace quillary {
class EventBus;
}

namespace quillary::pro {

class FSEventStream;

// The automation runner's watch folder. Media files dropped anywhere below
// `watch_folder_root` are awaited until they stop changing, registered as
// pending episodes of the local-files show, announced on the bus with their
// subfolder's slug, and the queue is drained. Once an episode is
// transcribed, its file stays ("keep"), moves into a "Transcribed" folder
// beside it ("move") or goes to the user's trash ("delete"), as
// `watch_folder_post` says. Files inside a "Transcribed" folder are never
// taken in: the moved file would otherwise come back under a new guid.
//
// The runner calls start() when the watch folder is on and stop() when it
// stops. Each reported file is handled on a worker thread of its own; the
// post action listens on a thread of its own. Safe from any thread.
class WatchFolder {
public:
    // Waits between two size samples of a file; returns early once `stop`
    // is requested.
    using SampleWait = std::function<void(std::stop_token stop)>;

    static constexpr int stabilityAttempts = 5;
    static constexpr std::chrono::seconds sampleInterval{2};
    static constexpr std::string_view transcribedFolderName = "Transcribed";
    static constexpr std::string_view localEpisodeRegisteredEvent = "automation.local_episode_registered";

    // `drainQueue` starts the queue for the auto-download shows; it blocks
    // no longer than it takes to start it. `wait` defaults to 2 seconds.
    WatchFolder(StateStore store, const Settings& settings, EventBus& bus, std::function<void()> drainQueue,
                SampleWait wait = {}, platform::files::UserTrash trash = {});
    ~WatchFolder();
    WatchFolder(const WatchFolder&) = delete;
    WatchFolder& operator=(const WatchFolder&) = delete;

    // Watches the root (when it exists) and listens for finished episodes
    // (unless the post action is "keep"). A second start does nothing.
    void start();
    // Ends watching and listening and waits for the files being handled;
    // files registered before get no post action.
    void stop();
    bool isWatching() const;

    // Registers every media file already below the root, one after the other.
    void scanNow(std::stop_token stop = {});

    // One reported file: waits for it to settle, registers it, announces it
    // and drains the queue.
    void handleNewWatchedFile(const std::filesystem::path& file, const std::filesystem::path& root,
                              std::stop_token stop = {});
    // True once two samples one wait apart agree on size and modification
    // time; false after `maxAttempts` waits, for a vanished file, or on stop.
    bool waitForFileToStabilize(const std::filesystem::path& file, int maxAttempts, std::stop_token stop = {});
    // The post action for a finished episode the watcher registered.
    void handleEpisodeTranscribed(const std::optional<std::string>& guid);

    // The root with a leading tilde expanded.
    const std::filesystem::path& root() const { return root_; }

    // Whether a folder between the root and the file is named "Transcribed".
    static bool isInsideTranscribedFolder(const std::filesystem::path& file, const std::filesystem::path& root);
    // "talk.mp3", then "talk (1).mp3", "talk (2).mp3" …
    static std::string transcribedCandidateName(const std::filesystem::path& file, int counter);

private:
    struct Worker {
        std::jthread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    void startFolderWatcher();
    void startWatchPostActionObserver();
    void handOver(const std::filesystem::path& file);
    bool recordsPostAction() const;
    void moveIntoTranscribed(const std::filesystem::path& file);
    void moveToTrash(const std::filesystem::path& file);

    StateStore store_;
    EventBus& bus_;
    const std::function<void()> drainQueue_;
    const SampleWait wait_;
    platform::files::UserTrash trash_;
    const std::filesystem::path root_;
    const std::string post_;

    mutable std::mutex lock_;
    bool started_ = false;
    std::unique_ptr<FSEventStream> stream_;
    std::vector<Worker> workers_;
    std::jthread postActionObserver_;
    // Guid of a registered episode → the file it came from, for "move" and "delete".
    std::map<std::string, std::filesystem::path> watchedSourceFiles_;
};

}  // namespace quillary::pro

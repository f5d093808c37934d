#include "QuillaryPro/WatchFolder.hpp"

#include <condition_variable>

#include "Platform/Files/FileIO.hpp"
#include "QuillaryCore/Automation/FolderScan.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"
#include "QuillaryCore/Events/EventBus.hpp"
#include "QuillaryCore/Events/EventType.hpp"
#include "QuillaryCore/Foundation/Paths.hpp"
#include "QuillaryCore/Ingest/LocalIngestService.hpp"
#include "QuillaryPro/FSEventStream.hpp"

namespace quillary::pro {
namespace {

void waitSampleInterval(std::stop_token stop) {
    std::mutex waitLock;
    std::condition_variable_any wake;
    std::unique_lock guard(waitLock);
    wake.wait_for(guard, stop, WatchFolder::sampleInterval, [] { return false; });
}

std::string fileName(const std::filesystem::path& file) { return file.filename().string(); }

bool itemExists(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

}  // namespace

WatchFolder::WatchFolder(StateStore store, const Settings& settings, EventBus& bus, std::function<void()> drainQueue,
                         SampleWait wait, platform::files::UserTrash trash)
    : store_(std::move(store)),
      bus_(bus),
      drainQueue_(std::move(drainQueue)),
      wait_(wait ? std::move(wait) : SampleWait(waitSampleInterval)),
      trash_(std::move(trash)),
      root_(Paths::expandingTilde(settings.watchFolderRoot).lexically_normal()),
      post_(settings.watchFolderPost) {}

WatchFolder::~WatchFolder() { stop(); }

void WatchFolder::start() {
    std::lock_guard guard(lock_);
    if (started_) return;
    started_ = true;
    startFolderWatcher();
    startWatchPostActionObserver();
}

void WatchFolder::stop() {
    std::unique_ptr<FSEventStream> stream;
    std::vector<Worker> workers;
    std::jthread observer;
    {
        std::lock_guard guard(lock_);
        if (!started_) return;
        started_ = false;
        stream = std::move(stream_);
        observer = std::move(postActionObserver_);
    }
    // The stream's last batch may still hand files over; none is taken once stopped.
    stream.reset();
    {
        std::lock_guard guard(lock_);
        workers = std::move(workers_);
    }
    for (Worker& worker : workers) worker.thread.request_stop();
    workers.clear();
    observer = {};
    std::lock_guard guard(lock_);
    watchedSourceFiles_.clear();
}

bool WatchFolder::isWatching() const {
    std::lock_guard guard(lock_);
    return stream_ && stream_->isRunning();
}

void WatchFolder::startFolderWatcher() {
    if (!itemExists(root_)) {
        Log::warn("Automation", "AutomationRunner: watch root does not exist, watcher not started",
                  {{"root", root_.string()}});
        return;
    }
    stream_ = std::make_unique<FSEventStream>(root_, [this](const std::filesystem::path& file) { handOver(file); });
    stream_->start();
    Log::info("Automation", "AutomationRunner: folder watcher started", {{"root", root_.string()}});
}

void WatchFolder::startWatchPostActionObserver() {
    if (post_ == "keep") return;
    // Subscribed before start returns, so no episode finishing from now on is missed.
    EventStream finished = bus_.subscribe(EventMatcher::exact(std::string(EventType::episodeTranscribed)));
    postActionObserver_ = std::jthread([this, finished = std::move(finished)](std::stop_token stop) mutable {
        while (std::optional<Event> event = finished.next(stop)) handleEpisodeTranscribed(event->guid);
    });
}

// On the stream's thread: each file gets a worker, so one that takes its
// time to settle holds up no other.
void WatchFolder::handOver(const std::filesystem::path& file) {
    std::lock_guard guard(lock_);
    if (!started_) return;
    std::erase_if(workers_, [](const Worker& worker) { return worker.done->load(); });
    auto done = std::make_shared<std::atomic<bool>>(false);
    workers_.push_back({std::jthread([this, file, done](std::stop_token stop) {
                            handleNewWatchedFile(file, root_, stop);
                            done->store(true);
                        }),
                        done});
}

void WatchFolder::scanNow(std::stop_token stop) {
    for (const std::filesystem::path& file : FolderScan::newMediaFiles(root_, {})) {
        if (stop.stop_requested()) return;
        handleNewWatchedFile(file, root_, stop);
    }
}

void WatchFolder::handleNewWatchedFile(const std::filesystem::path& file, const std::filesystem::path& root,
                                       std::stop_token stop) {
    if (!FolderScan::isIngestable(file, FolderScan::mediaExtensions())) return;
    if (isInsideTranscribedFolder(file, root)) return;
    if (!waitForFileToStabilize(file, stabilityAttempts, stop)) {
        if (stop.stop_requested()) return;
        Log::warn("Automation", "AutomationRunner: watch file did not stabilize in time — skipping this event",
                  {{"file", fileName(file)}});
        return;
    }
    const std::string slug = LocalIngestService::slugForWatch(file, root);
    std::vector<IngestResult> results;
    try {
        results = LocalIngestService(store_, std::nullopt).import({file});
    } catch (const std::exception& error) {
        Log::error("Automation", "AutomationRunner: watch failed to register file",
                   {{"file", fileName(file)}, {"error", LogRedaction::errorLogText(error)}});
        return;
    }
    for (const IngestResult& result : results) {
        Log::info("Automation", "AutomationRunner: watch registered pending local episode",
                  {{"guid", result.guid}, {"file", fileName(file)}, {"new", result.isNew ? "true" : "false"}});
        // Recorded before the news goes out, so whoever hears it can rely on the post action.
        if (recordsPostAction()) {
            std::lock_guard guard(lock_);
            if (started_) watchedSourceFiles_[result.guid] = file;
        }
        bus_.emit(Event(localEpisodeRegisteredEvent, slug, result.guid, {{"path", JSONValue(file.string())}}));
    }
    if (drainQueue_) drainQueue_();
}

bool WatchFolder::waitForFileToStabilize(const std::filesystem::path& file, int maxAttempts, std::stop_token stop) {
    std::optional<FolderScan::FileStabilitySnapshot> previous = FolderScan::FileStabilitySnapshot::current(file);
    for (int attempt = 0; attempt < maxAttempts; ++attempt) {
        wait_(stop);
        if (stop.stop_requested()) return false;
        std::optional<FolderScan::FileStabilitySnapshot> current = FolderScan::FileStabilitySnapshot::current(file);
        if (FolderScan::isStable(current, previous)) return true;
        previous = current;
    }
    return false;
}

void WatchFolder::handleEpisodeTranscribed(const std::optional<std::string>& guid) {
    if (!guid) return;
    std::filesystem::path file;
    {
        std::lock_guard guard(lock_);
        auto entry = watchedSourceFiles_.find(*guid);
        if (entry == watchedSourceFiles_.end()) return;
        file = entry->second;
        watchedSourceFiles_.erase(entry);
    }
    if (!itemExists(file)) return;
    if (post_ == "move") moveIntoTranscribed(file);
    if (post_ == "delete") moveToTrash(file);
}

bool WatchFolder::recordsPostAction() const { return post_ == "move" || post_ == "delete"; }

void WatchFolder::moveIntoTranscribed(const std::filesystem::path& file) {
    try {
        const std::filesystem::path folder = file.parent_path() / transcribedFolderName;
        platform::files::createFolders(folder);
        // A name taken in the meantime is simply passed over: the move never replaces.
        for (int counter = 0;; ++counter) {
            const std::string name = transcribedCandidateName(file, counter);
            if (platform::files::moveWithoutReplacing(file, folder / name)) {
                Log::info("AutomationRunner", "watch: moved transcribed file", {{"from", fileName(file)}, {"to", name}});
                return;
            }
        }
    } catch (const std::exception& error) {
        Log::error("AutomationRunner", "watch: move failed",
                   {{"file", fileName(file)}, {"error", LogRedaction::errorLogText(error)}});
    }
}

void WatchFolder::moveToTrash(const std::filesystem::path& file) {
    try {
        trash_.moveToTrash(file);
        Log::info("AutomationRunner", "watch: trashed transcribed file", {{"file", fileName(file)}});
    } catch (const std::exception& error) {
        Log::error("AutomationRunner", "watch: trash failed",
                   {{"file", fileName(file)}, {"error", LogRedaction::errorLogText(error)}});
    }
}

bool WatchFolder::isInsideTranscribedFolder(const std::filesystem::path& file, const std::filesystem::path& root) {
    const std::filesystem::path below = file.lexically_normal().lexically_relative(root.lexically_normal());
    if (below.empty() || *below.begin() == "..") return false;
    for (auto part = below.begin(); part != below.end() && std::next(part) != below.end(); ++part) {
        if (*part == transcribedFolderName) return true;
    }
    return false;
}

std::string WatchFolder::transcribedCandidateName(const std::filesystem::path& file, int counter) {
    if (counter == 0) return fileName(file);
    return file.stem().string() + " (" + std::to_string(counter) + ")" + file.extension().string();
}

}  // namespace quillary::pro

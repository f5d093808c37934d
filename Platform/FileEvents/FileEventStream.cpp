#include "Platform/FileEvents/FileEventStream.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>

namespace platform::fileevents {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t watchMask =
    IN_CREATE | IN_MOVED_TO | IN_MODIFY | IN_CLOSE_WRITE | IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;

std::string systemError() { return std::strerror(errno); }

// One entry per path, flags combined, in the order paths first came.
class Batch {
public:
    void add(const std::filesystem::path& path, std::uint32_t flags) {
        auto [position, added] = index_.try_emplace(path.string(), events_.size());
        if (added) {
            events_.push_back({path, flags});
        } else {
            events_[position->second].flags |= flags;
        }
    }
    bool empty() const { return events_.empty(); }
    std::vector<FileEvent> take() {
        index_.clear();
        return std::exchange(events_, {});
    }

private:
    std::vector<FileEvent> events_;
    std::unordered_map<std::string, std::size_t> index_;
};

}  // namespace

FileEventError::FileEventError(std::filesystem::path path, std::string reason)
    : platform::Error("The folder " + path.string() + " cannot be watched for new files (" + reason +
                      "). Check that it exists and is readable, then start watching again."),
      path_(std::move(path)),
      reason_(std::move(reason)) {}

std::string FileEventError::logDescription() const { return "cannotWatch(" + path_.string() + ", " + reason_ + ")"; }

// The inotify descriptor, its watches and the batch being gathered. Touched
// only by the stream's thread once started.
struct FileEventStream::Watcher {
    int inotify = -1;
    int wake = -1;
    std::map<int, std::filesystem::path> folders;
    Batch batch;

    ~Watcher() {
        if (inotify >= 0) ::close(inotify);
        if (wake >= 0) ::close(wake);
    }

    void watchFolder(const std::filesystem::path& folder) {
        const int descriptor = ::inotify_add_watch(inotify, folder.c_str(), watchMask);
        // A folder that went away or cannot be read is simply not watched.
        if (descriptor >= 0) folders[descriptor] = folder;
    }

    // Watches the folder and all below it; with `reportFiles`, files found
    // there are reported, since they may have come before their folder's watch.
    void watchTree(const std::filesystem::path& folder, bool reportFiles, std::uint32_t fileFlags) {
        watchFolder(folder);
        std::error_code error;
        std::filesystem::recursive_directory_iterator walk(
            folder, std::filesystem::directory_options::skip_permission_denied, error);
        for (; !error && walk != std::filesystem::recursive_directory_iterator(); walk.increment(error)) {
            const std::filesystem::file_status status = walk->symlink_status(error);
            if (error) break;
            if (std::filesystem::is_directory(status)) {
                watchFolder(walk->path());
            } else if (reportFiles && std::filesystem::is_regular_file(status)) {
                batch.add(walk->path(), fileFlags | FileEventFlags::itemIsFile);
            }
        }
    }

    void translate(const inotify_event& event, const std::filesystem::path& root) {
        if (event.mask & IN_Q_OVERFLOW) {
            watchTree(root, true, FileEventFlags::itemModified);
            return;
        }
        if (event.mask & IN_IGNORED) {
            folders.erase(event.wd);
            return;
        }
        auto folder = folders.find(event.wd);
        if (folder == folders.end() || event.len == 0 || event.name[0] == '\0') return;
        const std::filesystem::path path = folder->second / event.name;
        std::uint32_t flags = 0;
        if (event.mask & IN_CREATE) flags |= FileEventFlags::itemCreated;
        if (event.mask & IN_MOVED_TO) flags |= FileEventFlags::itemRenamed;
        if (event.mask & (IN_MODIFY | IN_CLOSE_WRITE)) flags |= FileEventFlags::itemModified;
        if (event.mask & IN_ISDIR) {
            if (flags & (FileEventFlags::itemCreated | FileEventFlags::itemRenamed)) {
                watchTree(path, true, FileEventFlags::itemCreated);
            }
            batch.add(path, flags | FileEventFlags::itemIsDir);
        } else {
            batch.add(path, flags | FileEventFlags::itemIsFile);
        }
    }

    void readEvents(const std::filesystem::path& root) {
        alignas(inotify_event) char buffer[64 * 1024];
        while (true) {
            const ssize_t length = ::read(inotify, buffer, sizeof buffer);
            if (length <= 0) return;  // EAGAIN: all read
            for (ssize_t offset = 0; offset < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
                translate(*event, root);
                offset += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }

    void run(const std::filesystem::path& root, std::chrono::milliseconds latency, const BatchHandler& onBatch) {
        std::optional<Clock::time_point> deadline;
        while (true) {
            int timeout = -1;
            if (deadline) {
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
                timeout = int(std::max<std::int64_t>(0, left.count()));
            }
            pollfd sources[2] = {{inotify, POLLIN, 0}, {wake, POLLIN, 0}};
            if (::poll(sources, 2, timeout) < 0 && errno != EINTR) return;
            if (sources[1].revents != 0) return;
            if (sources[0].revents & POLLIN) readEvents(root);
            if (!batch.empty() && !deadline) deadline = Clock::now() + latency;
            if (deadline && Clock::now() >= *deadline) {
                deadline.reset();
                onBatch(batch.take());
            }
        }
    }
};

FileEventStream::FileEventStream(std::filesystem::path root, BatchHandler onBatch, std::chrono::milliseconds latency)
    : root_(std::move(root)), onBatch_(std::move(onBatch)), latency_(latency) {}

FileEventStream::~FileEventStream() { stop(); }

void FileEventStream::start() {
    if (thread_.joinable()) return;
    auto watcher = std::make_unique<Watcher>();
    watcher->inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watcher->inotify < 0) throw FileEventError(root_, systemError());
    watcher->wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (watcher->wake < 0) throw FileEventError(root_, systemError());
    if (::inotify_add_watch(watcher->inotify, root_.c_str(), watchMask) < 0) throw FileEventError(root_, systemError());
    watcher->watchTree(root_, false, 0);
    watcher_ = std::move(watcher);
    thread_ = std::jthread([this] { watcher_->run(root_, latency_, onBatch_); });
}

void FileEventStream::stop() {
    if (!thread_.joinable()) return;
    const std::uint64_t one = 1;
    // An eventfd write of 1 cannot fail short of an overflow, which one write never reaches.
    [[maybe_unused]] ssize_t written = ::write(watcher_->wake, &one, sizeof one);
    thread_.join();
    watcher_.reset();
}

}  // namespace platform::fileevents

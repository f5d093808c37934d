#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "Platform/Errors/Error.hpp"

namespace platform::fileevents {

// What happened to one item, as bits that can be combined.
namespace FileEventFlags {
inline constexpr std::uint32_t itemCreated = 0x100;
inline constexpr std::uint32_t itemRenamed = 0x800;   // moved into place
inline constexpr std::uint32_t itemModified = 0x1000;  // written to, or closed after writing
inline constexpr std::uint32_t itemIsFile = 0x10000;
inline constexpr std::uint32_t itemIsDir = 0x20000;
}  // namespace FileEventFlags

struct FileEvent {
    std::filesystem::path path;
    std::uint32_t flags = 0;

    bool operator==(const FileEvent&) const = default;
};

class FileEventError : public platform::Error {
public:
    FileEventError(std::filesystem::path path, std::string reason);
    std::string logDescription() const override;

private:
    std::filesystem::path path_;
    std::string reason_;
};

// Reports what is created, moved in or written anywhere below a folder,
// subfolders included (those made later too), from the moment it starts.
// Events are gathered for `latency` after the first one and handed over as
// one batch with one entry per path (its flags combined), in the order the
// paths first appeared. A folder that arrives with files already in it
// reports them as created. Every batch is delivered on the stream's own
// thread, one after the other. Linux inotify; a full kernel queue rescans
// the tree and reports every file as modified.
class FileEventStream {
public:
    using BatchHandler = std::function<void(const std::vector<FileEvent>&)>;

    FileEventStream(std::filesystem::path root, BatchHandler onBatch,
                    std::chrono::milliseconds latency = std::chrono::seconds(1));
    ~FileEventStream();
    FileEventStream(const FileEventStream&) = delete;
    FileEventStream& operator=(const FileEventStream&) = delete;

    // Watches the root and every folder below it. Throws FileEventError when
    // the root cannot be watched (missing, not a folder, no inotify left).
    void start();
    // Stops delivery; a batch being handled finishes first. Not from inside
    // the batch handler.
    void stop();
    bool isRunning() const { return thread_.joinable(); }

private:
    struct Watcher;
    std::filesystem::path root_;
    BatchHandler onBatch_;
    std::chrono::milliseconds latency_;
    std::unique_ptr<Watcher> watcher_;
    std::jthread thread_;
};

}  // namespace platform::fileevents

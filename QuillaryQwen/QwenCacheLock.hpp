#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace quillary::qwen {

// Tells a model folder that is being filled from one that is finished. Every
// download or load of a Qwen3 model holds the shared lock of its id while it
// writes and reads the folder; a purge removes the folder only while it holds
// the exclusive lock, which it never waits for. The lock is an flock on a
// file beside the model folders, so it holds across processes too.
class QwenCacheLock {
public:
    // Blocks while a purge of the same model runs (a purge is short).
    // Throws platform::files::FileError when the lock file cannot be made.
    static QwenCacheLock forFilling(const std::string& modelId);
    // Nothing when the folder is being filled right now.
    static std::optional<QwenCacheLock> forPurging(const std::string& modelId);

    static std::filesystem::path lockFile(const std::string& modelId);

    ~QwenCacheLock();
    QwenCacheLock(QwenCacheLock&& other) noexcept;
    QwenCacheLock& operator=(QwenCacheLock&&) = delete;
    QwenCacheLock(const QwenCacheLock&) = delete;
    QwenCacheLock& operator=(const QwenCacheLock&) = delete;

private:
    explicit QwenCacheLock(int fd) : fd_(fd) {}
    static int openLockFile(const std::string& modelId);

    int fd_ = -1;
};

}  // namespace quillary::qwen

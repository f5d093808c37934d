#pragma once

#include <filesystem>

namespace platform::files {

// An advisory lock (flock) on a lock file, held until the object goes away.
// Every process that takes it on the same file is serialised: any number of
// shared holders or one exclusive holder at a time. Locks of separate
// objects exclude each other even inside one process. The lock file is
// created when missing and left in place afterwards.
class FileLock {
public:
    enum class Mode { shared, exclusive };

    // Blocks until granted. Throws FileError when the lock file cannot be
    // opened or the lock cannot be taken.
    FileLock(const std::filesystem::path& lockFile, Mode mode);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fd_ = -1;
};

}  // namespace platform::files

#include "QuillaryQwen/QwenCacheLock.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "AudioCommon/Download/HuggingFaceDownloader.hpp"
#include "Platform/Files/FileError.hpp"
#include "Platform/Files/FileIO.hpp"

namespace quillary::qwen {

namespace fs = std::filesystem;
using platform::files::FileError;

fs::path QwenCacheLock::lockFile(const std::string& modelId) {
    namespace downloader = audiocommon::HuggingFaceDownloader;
    return downloader::resolveBaseCacheDir("son-vale") / (downloader::sanitizedCacheKey(modelId) + ".fill-lock");
}

int QwenCacheLock::openLockFile(const std::string& modelId) {
    const fs::path file = lockFile(modelId);
    platform::files::createFolders(file.parent_path());
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) throw FileError(FileError::Kind::lock, file, std::strerror(errno));
    return fd;
}

QwenCacheLock QwenCacheLock::forFilling(const std::string& modelId) {
    const int fd = openLockFile(modelId);
    while (::flock(fd, LOCK_SH) != 0) {
        if (errno == EINTR) continue;
        const int error = errno;
        ::close(fd);
        throw FileError(FileError::Kind::lock, lockFile(modelId), std::strerror(error));
    }
    return QwenCacheLock(fd);
}

std::optional<QwenCacheLock> QwenCacheLock::forPurging(const std::string& modelId) {
    const int fd = openLockFile(modelId);
    int result;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) return std::nullopt;
        throw FileError(FileError::Kind::lock, lockFile(modelId), std::strerror(error));
    }
    return QwenCacheLock(fd);
}

QwenCacheLock::QwenCacheLock(QwenCacheLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

QwenCacheLock::~QwenCacheLock() {
    // Closing the descriptor releases the lock.
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace quillary::qwen

#include "Platform/Files/FileLock.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "Platform/Files/FileError.hpp"

namespace platform::files {

FileLock::FileLock(const std::filesystem::path& lockFile, Mode mode) {
    fd_ = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) throw FileError(FileError::Kind::lock, lockFile, std::strerror(errno));
    int operation = mode == Mode::shared ? LOCK_SH : LOCK_EX;
    while (::flock(fd_, operation) != 0) {
        if (errno == EINTR) continue;
        int error = errno;
        ::close(fd_);
        throw FileError(FileError::Kind::lock, lockFile, std::strerror(error));
    }
}

FileLock::~FileLock() {
    // Closing the descriptor releases the lock.
    ::close(fd_);
}

}  // namespace platform::files

#include "Platform/Files/FileIO.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include "Platform/Files/FileError.hpp"
#include "Platform/Identifiers/UUID.hpp"

namespace platform::files {
namespace {

std::string lastSystemError() { return std::strerror(errno); }

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // Closes now so that a failing close (a full disk on some file systems)
    // is seen; returns false then.
    bool close() {
        int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

}  // namespace

std::string readFile(const std::filesystem::path& path) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) throw FileError(FileError::Kind::read, path, lastSystemError());
    std::string bytes;
    char buffer[65536];
    while (true) {
        ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) throw FileError(FileError::Kind::read, path, lastSystemError());
        if (count == 0) return bytes;
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
}

void createFolders(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) throw FileError(FileError::Kind::createFolder, folder, error.message());
}

void writeFile(const std::filesystem::path& path, std::string_view bytes) {
    FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (file.get() < 0) throw FileError(FileError::Kind::write, path, lastSystemError());
    std::size_t written = 0;
    while (written < bytes.size()) {
        ssize_t count = ::write(file.get(), bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) throw FileError(FileError::Kind::write, path, lastSystemError());
        written += static_cast<std::size_t>(count);
    }
    if (::fsync(file.get()) != 0) throw FileError(FileError::Kind::write, path, lastSystemError());
    if (!file.close()) throw FileError(FileError::Kind::write, path, lastSystemError());
}

void replaceFile(const std::filesystem::path& destination, const std::filesystem::path& replacement) {
    if (::rename(replacement.c_str(), destination.c_str()) != 0) {
        throw FileError(FileError::Kind::replace, destination, lastSystemError());
    }
}

bool moveWithoutReplacing(const std::filesystem::path& source, const std::filesystem::path& destination) {
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) == 0) return true;
    const int reason = errno;
    if (reason == EEXIST) return false;
    std::error_code error;
    if (reason == EINVAL) {
        // A file system without the no-replace flag: check, then rename.
        if (std::filesystem::exists(std::filesystem::symlink_status(destination, error))) return false;
        if (::rename(source.c_str(), destination.c_str()) == 0) return true;
        throw FileError(FileError::Kind::move, source, lastSystemError());
    }
    if (reason != EXDEV) throw FileError(FileError::Kind::move, source, std::strerror(reason));
    // copy_file without options refuses an existing destination.
    if (!std::filesystem::copy_file(source, destination, error)) {
        if (error == std::errc::file_exists) return false;
        throw FileError(FileError::Kind::move, source, error.message());
    }
    if (!std::filesystem::remove(source, error) && error) {
        std::filesystem::remove(destination, error);
        throw FileError(FileError::Kind::move, source, "the original could not be removed after copying");
    }
    return true;
}

void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
    std::filesystem::path temporary = path.parent_path() / ("." + path.filename().string() + "." +
                                                            platform::identifiers::newUUIDString() + ".tmp");
    try {
        writeFile(temporary, bytes);
        replaceFile(path, temporary);
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw;
    }
}

}  // namespace platform::files

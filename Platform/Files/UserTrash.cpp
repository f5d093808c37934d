#include "Platform/Files/UserTrash.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include <fmt/format.h>

#include "Platform/Files/FileError.hpp"
#include "Platform/Files/FileIO.hpp"
#include "Platform/XDG/XDGPaths.hpp"

namespace platform::files {
namespace {

void createPrivateFolder(const std::filesystem::path& folder) {
    createFolders(folder);
    std::error_code ignored;
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ignored);
}

// Local time without a zone, as the trash format asks.
std::string deletionDate(std::chrono::system_clock::time_point time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                       local.tm_hour, local.tm_min, local.tm_sec);
}

std::string candidateName(const std::filesystem::path& file, int counter) {
    if (counter == 1) return file.filename().string();
    return file.stem().string() + "." + std::to_string(counter) + file.extension().string();
}

// Claims the info file first: whoever creates it owns the name.
bool claimInfo(const std::filesystem::path& info, const std::string& contents) {
    const int descriptor = ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        if (errno == EEXIST) return false;
        throw FileError(FileError::Kind::write, info, std::strerror(errno));
    }
    const ssize_t written = ::write(descriptor, contents.data(), contents.size());
    const bool closed = ::close(descriptor) == 0;
    if (written != ssize_t(contents.size()) || !closed) {
        std::error_code ignored;
        std::filesystem::remove(info, ignored);
        throw FileError(FileError::Kind::write, info, "the trash information could not be written");
    }
    return true;
}

}  // namespace

UserTrash::UserTrash() : UserTrash(platform::xdg::dataHome() / "Trash") {}

UserTrash::UserTrash(std::filesystem::path trashFolder) : folder_(std::move(trashFolder)) {}

std::filesystem::path UserTrash::moveToTrash(const std::filesystem::path& file,
                                             std::chrono::system_clock::time_point deletedAt) {
    const std::filesystem::path original = std::filesystem::absolute(file).lexically_normal();
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(original, error))) {
        throw FileError(FileError::Kind::move, original, "there is no such file");
    }
    createPrivateFolder(folder_ / "files");
    createPrivateFolder(folder_ / "info");
    const std::string contents =
        "[Trash Info]\nPath=" + escapedPath(original) + "\nDeletionDate=" + deletionDate(deletedAt) + "\n";
    for (int counter = 1;; ++counter) {
        const std::string name = candidateName(original, counter);
        const std::filesystem::path info = folder_ / "info" / (name + ".trashinfo");
        if (!claimInfo(info, contents)) continue;
        const std::filesystem::path destination = folder_ / "files" / name;
        try {
            if (moveWithoutReplacing(original, destination)) return destination;
        } catch (...) {
            std::filesystem::remove(info, error);
            throw;
        }
        // A leftover without its info file: leave it and take the next name.
        std::filesystem::remove(info, error);
    }
}

std::string UserTrash::escapedPath(const std::filesystem::path& path) {
    const std::string text = std::filesystem::absolute(path).lexically_normal().string();
    std::string escaped;
    for (unsigned char byte : text) {
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '_' || byte == '.' ||
                                byte == '~' || byte == '/';
        escaped += unreserved ? std::string(1, char(byte)) : fmt::format("%{:02X}", byte);
    }
    return escaped;
}

}  // namespace platform::files

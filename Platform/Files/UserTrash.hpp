#pragma once

#include <chrono>
#include <filesystem>
#include <string>

namespace platform::files {

// The user's freedesktop.org trash ($XDG_DATA_HOME/Trash): a file moved in
// lands in files/ and gets a .trashinfo beside it in info/ with its original
// path and the time, so file managers can show and restore it.
class UserTrash {
public:
    // The home trash of the current user.
    UserTrash();
    explicit UserTrash(std::filesystem::path trashFolder);

    // Moves the file into the trash under its own name, or "name.2.ext",
    // "name.3.ext" … when that is taken, and returns where it went. Throws
    // FileError and leaves the file where it was.
    std::filesystem::path moveToTrash(const std::filesystem::path& file,
                                      std::chrono::system_clock::time_point deletedAt = std::chrono::system_clock::now());

    const std::filesystem::path& folder() const { return folder_; }

    // The path as a .trashinfo writes it: absolute, every byte outside the
    // unreserved URI characters and "/" percent-escaped.
    static std::string escapedPath(const std::filesystem::path& path);

private:
    std::filesystem::path folder_;
};

}  // namespace platform::files

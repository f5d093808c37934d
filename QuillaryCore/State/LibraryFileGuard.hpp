#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quillary {

// The folders inside which the library may move, replace or delete files on
// the strength of a path it read from state.sqlite or a trash record: the
// data folder's media folder, the trash folder and the transcript output
// folder. A companion tool writes the same database, so a stored path is
// never trusted on its own. Paths are compared after resolving "." and ".."
// and the symbolic links of their existing part.
class LibraryFileGuard {
public:
    LibraryFileGuard(std::filesystem::path mediaDir, std::filesystem::path trashDir, std::filesystem::path outputRoot);
    // Any other set of folders (the data folder and the output folder for
    // transcripts); mediaOnly() of it guards nothing.
    static LibraryFileGuard over(const std::vector<std::filesystem::path>& folders);
    // The data folder's media and trash folders and the output folder of
    // settings.yaml (the default one when the file cannot be read).
    static LibraryFileGuard production();

    // Strictly inside one of the folders (never a folder itself).
    bool contains(const std::filesystem::path& path) const;
    // The same, logging a refusal as a warning under `component` with the
    // action that was refused.
    bool permits(const std::filesystem::path& path, std::string_view action, const std::string& component) const;

    const std::vector<std::filesystem::path>& roots() const { return roots_; }
    // The same check over the media folder alone: what may go as an
    // episode's downloaded media, never a transcript or a trash item.
    LibraryFileGuard mediaOnly() const { return LibraryFileGuard(mediaDir_, {}, {}); }

private:
    std::vector<std::filesystem::path> roots_;
    std::filesystem::path mediaDir_;
};

}  // namespace quillary

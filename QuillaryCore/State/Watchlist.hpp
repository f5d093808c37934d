#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Errors/Error.hpp"
#include "QuillaryCore/Models/Show.hpp"

namespace quillary {

// The followed shows: the content of watchlist.yaml, one top-level key
// `shows` holding a list of show entries in the user's order.
struct Watchlist {
    // The shrink guard refused a save that would drop most shows or blank
    // their artwork; the fuller file was backed up first. `backup` is the
    // backup's file name.
    class WriteError : public platform::Error {
    public:
        enum class Kind { refusedDestructiveWrite, unreadableFileNotBackedUp };

        WriteError(Kind kind, std::string reason, std::optional<std::string> backup);

        Kind kind() const { return kind_; }
        const std::string& reason() const { return reason_; }
        const std::optional<std::string>& backup() const { return backup_; }
        // The case with its reason and backup: refusedDestructiveWrite("…", "watchlist.yaml.bak").
        std::string logDescription() const override;
        bool operator==(const WriteError& other) const;

    private:
        Kind kind_;
        std::string reason_;
        std::optional<std::string> backup_;
    };

    std::vector<Show> shows;

    // A missing file is an empty list. Throws the read error
    // (platform::files::FileError), platform::yaml::YAMLError or
    // platform::yaml::DecodingError: an empty file, one that is no mapping
    // or lacks `shows`, or any entry that cannot be read.
    static Watchlist load(const std::filesystem::path& url);
    // Slugs, in file order, of the shows the user paused (Show::isPaused);
    // none when the file cannot be read.
    static std::vector<std::string> pausedSlugs(const std::filesystem::path& url);

    // The shrink guard, then the folder, then the text through a temporary
    // file beside the destination that replaces it in one step. Throws
    // WriteError when the guard refuses, or the file or encoder error.
    void saveAtomic(const std::filesystem::path& url, bool allowDrasticShrink) const;
    // The same guard and folder, then a plain write straight to the file.
    void save(const std::filesystem::path& url, bool allowDrasticShrink) const;
    // Exactly the text a save writes.
    std::string yamlString() const;

    // At least 4 on disk, at least 3 fewer, and fewer than half.
    static bool isDrasticShrink(std::size_t onDisk, std::size_t newCount);
    // Slugs, in on-disk order, of surviving shows whose artwork would become
    // blank.
    static std::vector<std::string> artworkBlankedSlugs(const std::vector<Show>& onDisk, const std::vector<Show>& newShows);

    bool operator==(const Watchlist&) const = default;

private:
    void guardDestructiveWrite(const std::filesystem::path& url, bool allow) const;
    std::optional<std::string> destructiveWriteReason(const Watchlist& onDisk) const;
};

}  // namespace quillary

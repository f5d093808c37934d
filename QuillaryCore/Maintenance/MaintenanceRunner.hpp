#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "QuillaryCore/Maintenance/MaintenanceLocator.hpp"
#include "QuillaryCore/Maintenance/MaintenanceReport.hpp"
#include "QuillaryCore/Models/Settings.hpp"
#include "QuillaryCore/State/LibraryFileGuard.hpp"
#include "QuillaryCore/State/StateStore.hpp"

namespace quillary {

// One unattended pass over the library: the one-time media-path and
// full-text backfills, media retention, the storage-cap sweep, transcript
// retention, the trash's waiting media and age-out, event pruning and the
// disk guard, always in that order. It reports and changes nothing else:
// pausing the queue and telling the user are the caller's. Paths come from
// state.sqlite, which the companion tool writes too, so only regular files
// inside the library's folders are deleted (media: the media folder;
// transcripts: the data folder and the output folder); anything else is
// left with a warning. Synchronous and blocking, on a worker thread; it
// never throws.
class MaintenanceRunner {
public:
    struct Options {
        // The volume the disk guard measures; the output folder by default.
        std::optional<std::filesystem::path> guardPath;
        // Show slug to its media-retention override in days (negative:
        // the global setting; 0: keep).
        std::map<std::string, std::int64_t> overrideBySlug;
        // The data folder's "media" and "trash" by default.
        std::optional<std::filesystem::path> mediaDirOverride;
        std::optional<std::filesystem::path> trashDirOverride;
    };

    MaintenanceRunner(StateStore store, Settings settings, std::shared_ptr<const MaintenanceLocator> locator,
                      Options options = {});

    // `nowISO` as Event::nowISO() writes it.
    MaintenanceReport run(const std::string& nowISO) const;

private:
    void backfillMediaPaths() const;
    void backfillTranscriptIndex() const;
    void indexTranscript(const Episode& episode, const std::filesystem::path& transcript, std::int64_t& indexed,
                         std::int64_t& skipped) const;
    void applyMediaRetention(const std::string& nowISO, MaintenanceReport& report) const;
    void sweepStorageCap(MaintenanceReport& report) const;
    void applyTranscriptRetention(const std::string& nowISO, MaintenanceReport& report) const;
    void removeTranscriptFiles(const std::filesystem::path& transcript, const LibraryFileGuard& transcripts) const;
    void tidyTrash(const std::string& nowISO, MaintenanceReport& report) const;
    void pruneEvents(const std::string& nowISO, MaintenanceReport& report) const;
    void guardDisk(MaintenanceReport& report) const;

    // A file the guard allows and that is a regular file (or nothing at all).
    enum class Removal { removed, absent, refused, failed };
    Removal removeFile(const std::filesystem::path& path, const LibraryFileGuard& guard, const char* action,
                       const char* failureMessage) const;

    StateStore store_;
    Settings settings_;
    std::shared_ptr<const MaintenanceLocator> locator_;
    Options options_;
    std::filesystem::path dataDir_;
    std::filesystem::path mediaDir_;
    std::filesystem::path trashDir_;
    std::filesystem::path outputRoot_;
};

}  // namespace quillary

#include "QuillaryCore/Maintenance/MaintenanceRunner.hpp"

#include <climits>

#include <fmt/format.h>

#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"
#include "QuillaryCore/Foundation/Paths.hpp"
#include "QuillaryCore/Maintenance/DiskGuard.hpp"
#include "QuillaryCore/Maintenance/DiskSpace.hpp"
#include "QuillaryCore/Maintenance/MediaCapPolicy.hpp"
#include "QuillaryCore/Maintenance/RetentionPolicy.hpp"
#include "QuillaryCore/State/TrashStore.hpp"

namespace quillary {
namespace {

namespace fs = std::filesystem;

constexpr const char* kComponent = "Maintenance";
constexpr std::int64_t kBytesPerGb = 1'000'000'000;
constexpr std::int64_t kBytesPerMb = 1'000'000;
constexpr double kNearFullFraction = 0.9;
constexpr std::int64_t kTrashAgeOutDays = 30;

// The sidecars written beside a transcript, by the ending that replaces its extension.
const std::vector<std::string> kTranscriptSidecars = {".srt", ".txt", ".html", ".vtt", ".csv", ".okf.md",
                                                       ".speakers.json"};

std::string truth(bool value) { return value ? "true" : "false"; }
std::string gb(std::int64_t bytes) { return fmt::format("{:.2f}", double(bytes) / double(kBytesPerGb)); }

// 0 when the size cannot be read.
std::int64_t sizeOf(const fs::path& path) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    return error ? 0 : static_cast<std::int64_t>(size);
}

// A stored path that cannot even be taken apart counts as gone.
std::optional<MediaCapPolicy::FileEntry> capEntry(const std::string& guid, const std::string& path) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (error || !fs::exists(status)) return std::nullopt;
    MediaCapPolicy::FileEntry entry{guid, path, sizeOf(path), {}};
    const auto written = fs::last_write_time(path, error);
    // Without a date the file sorts before every dated one (1 January of year 1).
    entry.mtime = error ? std::chrono::sys_days(std::chrono::year(1) / 1 / 1)
                        : std::chrono::time_point_cast<std::chrono::system_clock::duration>(
                              std::chrono::file_clock::to_sys(written));
    return entry;
}

template <typename List, typename Read>
List orEmpty(Read read) {
    try {
        return read();
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace

MaintenanceRunner::MaintenanceRunner(StateStore store, Settings settings,
                                     std::shared_ptr<const MaintenanceLocator> locator, Options options)
    : store_(std::move(store)),
      settings_(std::move(settings)),
      locator_(std::move(locator)),
      options_(std::move(options)),
      dataDir_(Paths::userDataDir()),
      mediaDir_(options_.mediaDirOverride.value_or(dataDir_ / "media")),
      trashDir_(options_.trashDirOverride.value_or(dataDir_ / "trash")),
      outputRoot_(Paths::expandingTilde(settings_.outputRoot)) {}

MaintenanceReport MaintenanceRunner::run(const std::string& nowISO) const {
    MaintenanceReport report;
    backfillMediaPaths();
    backfillTranscriptIndex();
    applyMediaRetention(nowISO, report);
    sweepStorageCap(report);
    applyTranscriptRetention(nowISO, report);
    tidyTrash(nowISO, report);
    pruneEvents(nowISO, report);
    guardDisk(report);
    Log::info(kComponent, "Maintenance pass complete",
              {{"mp3sDeleted", std::to_string(report.mp3sDeleted)},
               {"mbReclaimed", std::to_string(report.bytesReclaimed / kBytesPerMb)},
               {"capEvicted", std::to_string(report.capEvictedCount)},
               {"capFreedMb", std::to_string(report.capFreedBytes / kBytesPerMb)},
               {"capNearFull", truth(report.capNearFull)},
               {"transcriptsDeleted", std::to_string(report.transcriptsDeleted)},
               {"eventsPruned", std::to_string(report.eventsPruned)},
               {"trashPurged", std::to_string(report.trashPurged)},
               {"trashMediaFinalized", std::to_string(report.trashMediaFinalized)},
               {"freeGb", std::to_string(report.freeBytes / kBytesPerGb)},
               {"pauseForDisk", truth(report.shouldPauseForDisk)}});
    return report;
}

MaintenanceRunner::Removal MaintenanceRunner::removeFile(const fs::path& path, const LibraryFileGuard& guard,
                                                         const char* action, const char* failureMessage) const {
    if (!guard.permits(path, action, kComponent)) return Removal::refused;
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (!fs::exists(status)) return Removal::absent;
    if (!fs::is_regular_file(status)) {
        Log::warn(kComponent, "Refused to delete what is not a regular file",
                  {{"action", action}, {"path", path.string()}});
        return Removal::refused;
    }
    if (!fs::remove(path, error) || error) {
        Log::debug(kComponent, failureMessage,
                   {{"path", path.string()}, {"error", error ? error.message() : "the file vanished"}});
        return Removal::failed;
    }
    return Removal::removed;
}

void MaintenanceRunner::applyMediaRetention(const std::string& nowISO, MaintenanceReport& report) const {
    const auto candidates = orEmpty<std::vector<Mp3RetentionCandidate>>([&] {
        return store_.episodes().mp3RetentionCandidates(options_.overrideBySlug, settings_.mp3RetentionDays,
                                                        settings_.deleteMp3AfterTranscribe, nowISO);
    });
    const LibraryFileGuard media = LibraryFileGuard::over({mediaDir_});
    for (const Mp3RetentionCandidate& candidate : candidates) {
        const std::int64_t size = sizeOf(candidate.mp3Path);
        const Removal removal =
            removeFile(candidate.mp3Path, media, "delete media (retention)", "Maintenance: mp3 delete failed");
        if (removal == Removal::refused || removal == Removal::failed) continue;
        try {
            store_.episodes().clearMp3Path(candidate.guid);
        } catch (const std::exception&) {
            // The next pass finds the file gone and clears it then.
        }
        ++report.mp3sDeleted;
        report.bytesReclaimed += size;
        Log::info(kComponent, "Retention: reclaimed media", {{"guid", candidate.guid}, {"slug", candidate.showSlug}});
    }
}

void MaintenanceRunner::sweepStorageCap(MaintenanceReport& report) const {
    if (!settings_.mediaStorageCapEnabled) return;
    const auto files =
        orEmpty<std::vector<std::pair<std::string, std::string>>>([&] { return store_.episodes().mp3sWithLocalFile(); });
    const LibraryFileGuard media = LibraryFileGuard::over({mediaDir_});
    std::vector<MediaCapPolicy::FileEntry> entries;
    for (const auto& [guid, path] : files) {
        // A file outside the media folder is not the library's to evict, nor to count.
        if (!media.permits(path, "count media (storage cap)", kComponent)) continue;
        if (auto entry = capEntry(guid, path)) entries.push_back(std::move(*entry));
    }
    report.capUsedBytes = MediaCapPolicy::totalBytes(entries);
    const std::int64_t cap = MediaCapPolicy::effectiveCapBytes(settings_.mediaStorageCapGb,
                                                               DiskSpace::freeBytes(dataDir_), report.capUsedBytes);
    report.capNearFull = MediaCapPolicy::isNearFull(entries, cap, kNearFullFraction);
    for (const MediaCapPolicy::FileEntry& entry : MediaCapPolicy::decide(entries, cap).toEvict) {
        const Removal removal =
            removeFile(entry.path, media, "delete media (storage cap)", "Maintenance: cap eviction delete failed");
        if (removal == Removal::refused || removal == Removal::failed) continue;
        try {
            store_.episodes().clearMp3Path(entry.guid);
        } catch (const std::exception&) {
            // Seen as missing and left out next time.
        }
        ++report.capEvictedCount;
        report.capFreedBytes += entry.sizeBytes;
        Log::info(kComponent, "Retention: evicted media (storage cap)",
                  {{"guid", entry.guid}, {"path", entry.path}, {"sizeBytes", std::to_string(entry.sizeBytes)}});
    }
    Log::info(kComponent, "Maintenance: storage-cap sweep",
              {{"usedGb", gb(report.capUsedBytes)},
               {"capGb", std::to_string(settings_.mediaStorageCapGb)},
               {"nearFull", truth(report.capNearFull)},
               {"evicted", std::to_string(report.capEvictedCount)},
               {"freedGb", gb(report.capFreedBytes)}});
}

void MaintenanceRunner::applyTranscriptRetention(const std::string& nowISO, MaintenanceReport& report) const {
    const auto candidates = orEmpty<std::vector<std::pair<std::string, std::string>>>(
        [&] { return store_.episodes().transcriptRetentionCandidates(settings_.transcriptRetentionDays, nowISO); });
    const LibraryFileGuard transcripts = LibraryFileGuard::over({dataDir_, outputRoot_});
    for (const auto& [guid, path] : candidates) {
        // A transcript outside the library stays, and so does its record.
        if (!transcripts.permits(path, "delete transcript (retention)", kComponent)) continue;
        removeTranscriptFiles(path, transcripts);
        try {
            store_.episodes().clearTranscriptPath(guid);
            store_.searchIndex().removeTranscriptFromIndex(guid);
        } catch (const std::exception&) {
            // Ignored: the files are gone either way.
        }
        ++report.transcriptsDeleted;
        Log::info(kComponent, "Retention: reclaimed transcript", {{"guid", guid}});
    }
}

void MaintenanceRunner::removeTranscriptFiles(const fs::path& transcript, const LibraryFileGuard& transcripts) const {
    constexpr const char* action = "delete transcript (retention)";
    constexpr const char* failure = "Maintenance: transcript delete failed";
    removeFile(transcript, transcripts, action, failure);
    fs::path stem = transcript;
    stem.replace_extension();
    for (const std::string& ending : kTranscriptSidecars) {
        removeFile(fs::path(stem.string() + ending), transcripts, action, failure);
    }
}

void MaintenanceRunner::tidyTrash(const std::string& nowISO, MaintenanceReport& report) const {
    TrashStore trash(store_, trashDir_, LibraryFileGuard(mediaDir_, trashDir_, outputRoot_));
    try {
        report.trashMediaFinalized = trash.finalizePendingMedia(nowISO);
    } catch (const std::exception&) {
        report.trashMediaFinalized = 0;
    }
    try {
        report.trashPurged = trash.purge(kTrashAgeOutDays, nowISO);
    } catch (const std::exception&) {
        report.trashPurged = 0;
    }
}

void MaintenanceRunner::pruneEvents(const std::string& nowISO, MaintenanceReport& report) const {
    const int days = static_cast<int>(std::min<std::int64_t>(settings_.eventRetentionDays, INT_MAX));
    const std::optional<std::string> cutoff = RetentionPolicy::eventCutoffISO(nowISO, days);
    try {
        report.eventsPruned = store_.events().pruneEvents(cutoff);
    } catch (const std::exception&) {
        report.eventsPruned = 0;
    }
}

void MaintenanceRunner::guardDisk(MaintenanceReport& report) const {
    report.freeBytes = DiskGuard::freeBytes(options_.guardPath.value_or(outputRoot_));
    report.shouldPauseForDisk =
        DiskGuard::shouldPause(report.freeBytes, settings_.diskGuardMinFreeGb, settings_.diskGuardEnabled);
}

}  // namespace quillary

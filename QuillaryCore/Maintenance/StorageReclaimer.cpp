#include "QuillaryCore/Maintenance/StorageReclaimer.hpp"

#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Foundation/Paths.hpp"

namespace quillary {
namespace {

namespace fs = std::filesystem;

constexpr const char* kComponent = "Maintenance";

// Regular files below the folder; what cannot be read counts as nothing.
std::int64_t folderSize(const fs::path& folder) {
    std::int64_t total = 0;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code entryError;
        if (!it->is_regular_file(entryError) || entryError) continue;
        const auto size = it->file_size(entryError);
        if (!entryError) total += static_cast<std::int64_t>(size);
    }
    return total;
}

}  // namespace

StorageReclaimer::StorageReclaimer(StateStore store, std::optional<fs::path> trashDirOverride, LibraryFileGuard guard)
    : store_(std::move(store)),
      trashDir_(trashDirOverride ? *trashDirOverride : Paths::trashDir()),
      guard_(std::move(guard)) {}

StorageReclaimer StorageReclaimer::production(StateStore store) {
    return StorageReclaimer(std::move(store), std::nullopt, LibraryFileGuard::production());
}

TrashStore StorageReclaimer::trash() const { return TrashStore(store_, trashDir_, guard_); }

std::vector<TrashItem> StorageReclaimer::trashItems() {
    try {
        return trash().items();
    } catch (const platform::Error&) {
        return {};
    }
}

std::vector<StorageReclaimer::MediaFile> StorageReclaimer::mediaOfTranscribedEpisodes(const std::string& nowISO) {
    std::vector<Mp3RetentionCandidate> candidates;
    try {
        // No override, 0 days, deletion after transcription: every done episode with a media path.
        candidates = store_.episodes().mp3RetentionCandidates({}, 0, true, nowISO);
    } catch (const platform::Error&) {
        return {};
    }
    std::vector<MediaFile> files;
    for (const Mp3RetentionCandidate& candidate : candidates) {
        std::error_code error;
        const fs::path path(candidate.mp3Path);
        if (!fs::is_regular_file(path, error) || error) continue;
        const auto size = fs::file_size(path, error);
        if (error) continue;
        // A media path comes from the database: only the media folder's own files go.
        if (!guard_.mediaOnly().permits(path, "reclaim media", kComponent)) continue;
        files.push_back({candidate.guid, path, static_cast<std::int64_t>(size)});
    }
    return files;
}

ReclaimEstimate StorageReclaimer::estimate(const std::string& nowISO) {
    ReclaimEstimate estimate;
    for (const MediaFile& file : mediaOfTranscribedEpisodes(nowISO)) {
        estimate.mediaBytes += file.size;
        ++estimate.mediaCount;
    }
    estimate.trashCount = static_cast<std::int64_t>(trashItems().size());
    estimate.trashBytes = folderSize(trashDir_);
    return estimate;
}

ReclaimEstimate StorageReclaimer::reclaim(const std::string& nowISO) {
    ReclaimEstimate freed;
    for (const MediaFile& file : mediaOfTranscribedEpisodes(nowISO)) {
        std::error_code error;
        if (!fs::remove(file.path, error) || error) continue;
        try {
            store_.episodes().clearMp3Path(file.guid);
        } catch (const platform::Error&) {
            // The episode keeps a path to a deleted file.
        }
        freed.mediaBytes += file.size;
        ++freed.mediaCount;
    }
    TrashStore trashStore = trash();
    const std::vector<TrashItem> items = trashItems();
    const std::int64_t before = folderSize(trashDir_);
    for (const TrashItem& item : items) {
        try {
            trashStore.deleteNow(item.id);
            ++freed.trashCount;
        } catch (const platform::Error&) {
            // Left for the next clean-up.
        }
    }
    freed.trashBytes = std::max<std::int64_t>(before - folderSize(trashDir_), 0);
    Log::info(kComponent, "StorageReclaim: cleanup done",
              {{"mediaCount", std::to_string(freed.mediaCount)},
               {"mediaBytes", std::to_string(freed.mediaBytes)},
               {"trashCount", std::to_string(freed.trashCount)},
               {"trashBytes", std::to_string(freed.trashBytes)}});
    return freed;
}

}  // namespace quillary

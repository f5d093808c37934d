#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "QuillaryCore/State/LibraryFileGuard.hpp"
#include "QuillaryCore/Maintenance/ReclaimEstimate.hpp"
#include "QuillaryCore/State/StateStore.hpp"
#include "QuillaryCore/State/TrashStore.hpp"

namespace quillary {

// The low-disk clean-up: deletes the downloaded media of transcribed
// episodes and empties the trash; transcripts are never touched. Media paths
// come from state.sqlite, so only files inside the guard's folders are
// deleted. Nothing is thrown: whatever fails is skipped, and the totals
// count only what was removed.
class StorageReclaimer {
public:
    // Without a trash folder, the data folder's "trash".
    StorageReclaimer(StateStore store, std::optional<std::filesystem::path> trashDirOverride, LibraryFileGuard guard);
    static StorageReclaimer production(StateStore store);

    ReclaimEstimate estimate(const std::string& nowISO);
    ReclaimEstimate reclaim(const std::string& nowISO);

private:
    struct MediaFile {
        std::string guid;
        std::filesystem::path path;
        std::int64_t size = 0;
    };

    std::vector<MediaFile> mediaOfTranscribedEpisodes(const std::string& nowISO);
    TrashStore trash() const;
    std::vector<TrashItem> trashItems();

    StateStore store_;
    std::filesystem::path trashDir_;
    LibraryFileGuard guard_;
};

}  // namespace quillary

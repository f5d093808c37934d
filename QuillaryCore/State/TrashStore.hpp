#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "QuillaryCore/State/LibraryFileGuard.hpp"
#include "QuillaryCore/State/StateStore.hpp"
#include "QuillaryCore/State/TrashRecords.hpp"

namespace quillary {

// Deleting with undo. A trash item is a trash_items row holding what is
// needed to undo the deletion, plus a folder named after the item inside
// the trash folder holding the files moved aside. A deleted transcript's
// media file stays where it is until its undo window has passed
// (trash_pending_media). Files are only moved, replaced or deleted inside
// the guard's folders; anything else is refused and logged. No operation is
// one transaction as a whole; steps done before a failure stay done.
class TrashStore {
public:
    TrashStore(StateStore store, std::filesystem::path trashDir, LibraryFileGuard guard);
    // The data folder's "trash" (not created here) and the production guard.
    static TrashStore production(StateStore store);

    const std::filesystem::path& trashDir() const { return trashDir_; }

    // Newest first.
    std::vector<TrashItem> items();
    std::int64_t count();

    // Moves the existing files into a new item and records it; with a media
    // path, schedules that file's deletion `undoWindowSeconds` after `nowISO`.
    // Returns the item id. The episode row is left for the caller to change.
    std::string putTranscript(const Episode& episode, const std::vector<std::filesystem::path>& files,
                              const std::string& priorStatus, const std::string& plainText,
                              const std::optional<std::string>& mediaPath, std::int64_t undoWindowSeconds,
                              const std::string& nowISO);
    // `displayName`, the item's title, comes from the caller: working it out
    // reads the show's link with the link grammars, which sit above State.
    std::string putShow(const Show& show, const std::string& displayName, const std::vector<Episode>& episodes,
                        const std::vector<std::filesystem::path>& files,
                        const std::map<std::string, std::string>& plainTextByGuid, const std::string& nowISO);

    // Moves the files back (never over a file that is there now: the
    // trashed copy then goes beside it), rewrites the rows and, for a show,
    // follows it again. None for an unknown id. Throws TrashError when a
    // file's original place lies outside the library folders (nothing is
    // changed then), or the step's error.
    std::optional<TrashItem> restore(const std::string& id, const std::filesystem::path& watchlistURL);
    // Deletes the item for good; a transcript's waiting media goes at once.
    void deleteNow(const std::string& id);
    // Deletes the items deleted more than `olderThanDays` before `nowISO`;
    // returns how many were selected.
    std::int64_t purge(std::int64_t olderThanDays, const std::string& nowISO);
    // Deletes the waiting media files whose window has passed; returns how
    // many were due.
    std::int64_t finalizePendingMedia(const std::string& nowISO);

    // Row operations.
    std::optional<TrashRow> fetchRow(const std::string& id);
    void insertItem(const std::string& id, TrashItem::Kind kind, const std::string& guid, const std::string& showSlug,
                    const std::string& title, const std::string& payloadJSON, const std::vector<TrashFile>& files,
                    const std::string& deletedAt);
    void deleteRow(const std::string& id);
    void schedulePendingMedia(const std::string& guid, const std::string& mediaPath, const std::string& readyAt);
    void cancelPendingMedia(const std::string& guid);
    std::optional<std::string> pendingMediaPath(const std::string& guid);

private:
    std::optional<std::filesystem::path> itemFolder(const std::string& id) const;
    std::vector<TrashFile> moveFilesIntoTrash(const std::string& id, const std::vector<std::filesystem::path>& files);
    void checkRestorable(const std::string& id, const std::vector<TrashFile>& files) const;
    void restoreFiles(const std::string& id, const std::vector<TrashFile>& files);
    void restoreShow(const TrashRow& row, const std::filesystem::path& watchlistURL);
    void restoreTranscript(const TrashRow& row);
    void removeTrashDir(const std::string& id);
    void finalizeOnePendingMedia(const std::string& guid);
    void deleteMediaFile(const std::string& guid, const std::string& mediaPath);

    StateStore store_;
    std::filesystem::path trashDir_;
    LibraryFileGuard guard_;
};

}  // namespace quillary

// Putting into, restoring from, deleting from and purging the trash.
#include "QuillaryCore/State/TrashStore.hpp"

#include "Platform/Files/FileError.hpp"
#include "Platform/Files/FileIO.hpp"
#include "Platform/Identifiers/UUID.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"
#include "QuillaryCore/Foundation/Paths.hpp"
#include "QuillaryCore/State/WatchlistStore.hpp"
#include "QuillaryCore/Text/TimeText.hpp"

namespace quillary {
namespace {

namespace fs = std::filesystem;

constexpr const char* kComponent = "Trash";

bool pathExists(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// One path component that stays inside the folder it is joined to.
bool isPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// "<8 characters of a fresh UUID>-<name>": how the trash names a second
// file of the same name.
fs::path prefixedSibling(const fs::path& path) {
    return path.parent_path() / (platform::identifiers::newUUIDString().substr(0, 8) + "-" + path.filename().string());
}

std::chrono::system_clock::time_point timeOrNow(const std::string& iso) {
    return TimeText::parse(iso).value_or(std::chrono::system_clock::now());
}

}  // namespace

TrashStore::TrashStore(StateStore store, fs::path trashDir, LibraryFileGuard guard)
    : store_(std::move(store)), trashDir_(std::move(trashDir)), guard_(std::move(guard)) {}

TrashStore TrashStore::production(StateStore store) {
    return TrashStore(std::move(store), Paths::trashDir(), LibraryFileGuard::production());
}

std::optional<fs::path> TrashStore::itemFolder(const std::string& id) const {
    if (!isPlainName(id)) {
        Log::warn(kComponent, "Refused to touch a file outside the library folders",
                  {{"action", "use a trash item folder"}, {"path", id}});
        return std::nullopt;
    }
    return trashDir_ / id;
}

// Putting ------------------------------------------------------------------------

std::vector<TrashFile> TrashStore::moveFilesIntoTrash(const std::string& id, const std::vector<fs::path>& files) {
    std::vector<TrashFile> moved;
    const fs::path folder = trashDir_ / id;
    bool folderMade = false;
    for (const fs::path& source : files) {
        if (!pathExists(source)) continue;
        if (!guard_.permits(source, "move into the trash", kComponent)) continue;
        if (!folderMade) {
            std::error_code error;
            fs::create_directories(folder, error);
            if (error) {
                throw TrashError(TrashError::Kind::folderNotCreated,
                                 "The trash folder " + folder.string() + " could not be created: " + error.message());
            }
            folderMade = true;
        }
        fs::path destination = folder / source.filename();
        try {
            bool done = platform::files::moveWithoutReplacing(source, destination);
            if (!done) {
                destination = prefixedSibling(destination);
                done = platform::files::moveWithoutReplacing(source, destination);
            }
            if (!done) throw platform::files::FileError(platform::files::FileError::Kind::move, source, "name taken");
            moved.push_back({source.string(), destination.filename().string()});
        } catch (const platform::files::FileError& error) {
            Log::warn(kComponent, "Trash: file move failed",
                      {{"src", source.string()}, {"error", LogRedaction::errorLogText(error)}});
        }
    }
    return moved;
}

std::string TrashStore::putTranscript(const Episode& episode, const std::vector<fs::path>& files,
                                      const std::string& priorStatus, const std::string& plainText,
                                      const std::optional<std::string>& mediaPath, std::int64_t undoWindowSeconds,
                                      const std::string& nowISO) {
    const std::string payload = TrashJSON::encode(TrashTranscriptPayload{episode.transcriptPath, priorStatus, plainText});
    const std::string id = platform::identifiers::newUUIDString();
    const std::vector<TrashFile> moved = moveFilesIntoTrash(id, files);
    insertItem(id, TrashItem::Kind::transcript, episode.guid, episode.showSlug, episode.title, payload, moved, nowISO);
    if (mediaPath && !mediaPath->empty()) {
        const auto readyAt = timeOrNow(nowISO) + std::chrono::seconds(undoWindowSeconds);
        schedulePendingMedia(episode.guid, *mediaPath, Event::iso(readyAt));
    }
    Log::info(kComponent, "Trash: put transcript",
              {{"id", id}, {"guid", episode.guid}, {"slug", episode.showSlug}, {"files", std::to_string(moved.size())}});
    return id;
}

std::string TrashStore::putShow(const Show& show, const std::string& displayName, const std::vector<Episode>& episodes,
                                const std::vector<fs::path>& files,
                                const std::map<std::string, std::string>& plainTextByGuid, const std::string& nowISO) {
    const std::string payload = TrashJSON::encode(TrashShowPayload{show, episodes, plainTextByGuid});
    const std::string id = platform::identifiers::newUUIDString();
    const std::vector<TrashFile> moved = moveFilesIntoTrash(id, files);
    insertItem(id, TrashItem::Kind::show, show.slug, show.slug, displayName, payload, moved, nowISO);
    Log::info(kComponent, "Trash: put show",
              {{"id", id},
               {"slug", show.slug},
               {"episodes", std::to_string(episodes.size())},
               {"files", std::to_string(moved.size())}});
    return id;
}

// Restoring ------------------------------------------------------------------------

// Every file that will move back must go into a library folder; checked
// before anything changes, so a refused item stays whole in the trash.
void TrashStore::checkRestorable(const std::string& id, const std::vector<TrashFile>& files) const {
    for (const TrashFile& file : files) {
        const bool plain = isPlainName(file.stored);
        if (plain && !pathExists(trashDir_ / id / file.stored)) continue;
        if (plain && guard_.permits(file.original, "restore from the trash", kComponent)) continue;
        throw TrashError(TrashError::Kind::refusedPath,
                         "The trash item was not restored: its file " + file.original +
                             " would go outside the media, trash and transcript folders. Delete the item instead, "
                             "or set the output folder back to where the file came from.");
    }
}

void TrashStore::restoreFiles(const std::string& id, const std::vector<TrashFile>& files) {
    for (const TrashFile& file : files) {
        const fs::path source = trashDir_ / id / file.stored;
        if (!pathExists(source)) continue;
        const fs::path original(file.original);
        std::error_code ignored;
        fs::create_directories(original.parent_path(), ignored);
        try {
            if (platform::files::moveWithoutReplacing(source, original)) continue;
            // What is at the original place now is newer than the trashed
            // copy; both are kept.
            const fs::path beside = prefixedSibling(original);
            if (platform::files::moveWithoutReplacing(source, beside)) {
                Log::info(kComponent, "Trash: kept the newer file; restored the copy beside it",
                          {{"dest", original.string()}, {"restored", beside.string()}});
                continue;
            }
            throw platform::files::FileError(platform::files::FileError::Kind::move, source, "name taken");
        } catch (const platform::files::FileError& error) {
            Log::warn(kComponent, "Trash: file restore failed",
                      {{"dest", original.string()}, {"error", LogRedaction::errorLogText(error)}});
        }
    }
}

void TrashStore::restoreShow(const TrashRow& row, const fs::path& watchlistURL) {
    const TrashShowPayload payload = TrashJSON::decodeShowPayload(row.payloadJSON);
    WatchlistStore watchlist = WatchlistStore::load(watchlistURL);
    watchlist.add(payload.show);
    watchlist.save(watchlistURL);
    for (const Episode& episode : payload.episodes) {
        store_.episodes().upsert(episode);
        const auto text = payload.plainTextByGuid.find(episode.guid);
        if (text == payload.plainTextByGuid.end()) continue;
        try {
            store_.searchIndex().indexTranscript(episode.guid, episode.showSlug, episode.title, text->second);
        } catch (const platform::Error&) {
            // Search misses the episode until it is indexed again; the restore stands.
        }
    }
}

void TrashStore::restoreTranscript(const TrashRow& row) {
    const TrashTranscriptPayload payload = TrashJSON::decodeTranscriptPayload(row.payloadJSON);
    store_.episodes().restoreTranscript(row.guid, payload.transcriptPath, payload.priorStatus);
    try {
        store_.searchIndex().indexTranscript(row.guid, row.showSlug, row.title, payload.plainText);
    } catch (const platform::Error&) {
        // As for a show: search only.
    }
    cancelPendingMedia(row.guid);
}

std::optional<TrashItem> TrashStore::restore(const std::string& id, const fs::path& watchlistURL) {
    const auto row = fetchRow(id);
    if (!row) return std::nullopt;
    if (!itemFolder(id)) throw TrashError(TrashError::Kind::refusedPath, "The trash item id is not a plain name: " + id);
    std::vector<TrashFile> files;
    try {
        files = TrashJSON::decodeFiles(row->filesJSON);
    } catch (const TrashError&) {
        files.clear();
    }
    checkRestorable(id, files);
    restoreFiles(id, files);
    if (row->kind == TrashItem::Kind::show) {
        restoreShow(*row, watchlistURL);
    } else {
        restoreTranscript(*row);
    }
    deleteRow(id);
    removeTrashDir(id);
    Log::info(kComponent, "Trash: restore", {{"id", id}, {"kind", std::string(rawValue(row->kind))}, {"guid", row->guid}});
    return TrashItem{id,        row->kind, row->guid, row->showSlug, row->title, row->deletedAt,
                     static_cast<std::int64_t>(files.size())};
}

// Deleting ------------------------------------------------------------------------

void TrashStore::removeTrashDir(const std::string& id) {
    const auto folder = itemFolder(id);
    if (!folder || !pathExists(*folder)) return;
    std::error_code ignored;
    fs::remove_all(*folder, ignored);
}

void TrashStore::deleteMediaFile(const std::string& guid, const std::string& mediaPath) {
    // A media path outside the media folder (an imported file where it
    // lies, or a row someone else wrote) keeps its file and the episode its path.
    if (!mediaPath.empty() && !guard_.permits(mediaPath, "delete waiting media", kComponent)) return;
    std::error_code ignored;
    if (!mediaPath.empty() && pathExists(mediaPath)) fs::remove(mediaPath, ignored);
    try {
        store_.episodes().clearMp3Path(guid);
    } catch (const platform::Error&) {
        // The episode keeps a path to a deleted file; the next scan repairs it.
    }
}

void TrashStore::finalizeOnePendingMedia(const std::string& guid) {
    deleteMediaFile(guid, pendingMediaPath(guid).value_or(""));
    cancelPendingMedia(guid);
}

void TrashStore::deleteNow(const std::string& id) {
    const auto row = fetchRow(id);
    if (!row) return;
    removeTrashDir(id);
    deleteRow(id);
    if (row->kind == TrashItem::Kind::transcript) {
        try {
            finalizeOnePendingMedia(row->guid);
        } catch (const platform::Error&) {
            // The window's finalisation deletes it later.
        }
    }
    Log::info(kComponent, "Trash: deleteNow", {{"id", id}, {"kind", std::string(rawValue(row->kind))}, {"guid", row->guid}});
}

std::vector<TrashItem> TrashStore::items() { return store_.trash().items(); }

std::int64_t TrashStore::count() { return store_.trash().count(); }

std::optional<TrashRow> TrashStore::fetchRow(const std::string& id) { return store_.trash().fetchRow(id); }

void TrashStore::insertItem(const std::string& id, TrashItem::Kind kind, const std::string& guid,
                            const std::string& showSlug, const std::string& title, const std::string& payloadJSON,
                            const std::vector<TrashFile>& files, const std::string& deletedAt) {
    store_.trash().insertItem(id, kind, guid, showSlug, title, payloadJSON, files, deletedAt);
}

void TrashStore::deleteRow(const std::string& id) { store_.trash().deleteRow(id); }

void TrashStore::schedulePendingMedia(const std::string& guid, const std::string& mediaPath,
                                      const std::string& readyAt) {
    store_.trash().schedulePendingMedia(guid, mediaPath, readyAt);
}

void TrashStore::cancelPendingMedia(const std::string& guid) { store_.trash().cancelPendingMedia(guid); }

std::optional<std::string> TrashStore::pendingMediaPath(const std::string& guid) {
    return store_.trash().pendingMediaPath(guid);
}

std::int64_t TrashStore::purge(std::int64_t olderThanDays, const std::string& nowISO) {
    const std::string cutoff = Event::iso(timeOrNow(nowISO) - std::chrono::days(olderThanDays));
    const std::vector<std::string> ids = store_.trash().idsDeletedBefore(cutoff);
    for (const std::string& id : ids) {
        removeTrashDir(id);
        try {
            deleteRow(id);
        } catch (const platform::Error&) {
            // Selected again by the next purge.
        }
        Log::info(kComponent, "Trash: purged (age-out)", {{"id", id}, {"cutoffDays", std::to_string(olderThanDays)}});
    }
    return static_cast<std::int64_t>(ids.size());
}

std::int64_t TrashStore::finalizePendingMedia(const std::string& nowISO) {
    const auto due = store_.trash().pendingMediaDue(nowISO);
    for (const auto& [guid, mediaPath] : due) {
        deleteMediaFile(guid, mediaPath);
        try {
            cancelPendingMedia(guid);
        } catch (const platform::Error&) {
            // Finalised again next time; deleting a gone file is harmless.
        }
        Log::info(kComponent, "Trash: finalize media delete (window elapsed)", {{"guid", guid}});
    }
    return static_cast<std::int64_t>(due.size());
}

}  // namespace quillary

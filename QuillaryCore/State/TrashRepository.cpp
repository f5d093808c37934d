// The trash's rows in trash_items and trash_pending_media.
#include "QuillaryCore/State/TrashRepository.hpp"

namespace quillary {
namespace {

using platform::sqlite::Connection;
using platform::sqlite::Row;
using platform::sqlite::Value;

std::string textOr(const Row& row, const char* column, const char* fallback) {
    return row.optionalText(column).value_or(fallback);
}

std::int64_t storedFileCount(const std::string& filesJSON) {
    try {
        return static_cast<std::int64_t>(TrashJSON::decodeFiles(filesJSON).size());
    } catch (const TrashError&) {
        return 0;
    }
}

}  // namespace

std::vector<TrashItem> TrashRepository::items() {
    const std::vector<Row> rows = queue().read([](Connection& db) {
        return db.query(
            "SELECT id, kind, guid, show_slug, title, files_json, deleted_at "
            "FROM trash_items ORDER BY deleted_at DESC");
    });
    std::vector<TrashItem> items;
    for (const Row& row : rows) {
        items.push_back({row.text("id"), trashItemKindFromStored(textOr(row, "kind", "")), textOr(row, "guid", ""),
                         textOr(row, "show_slug", ""), textOr(row, "title", ""), textOr(row, "deleted_at", ""),
                         storedFileCount(textOr(row, "files_json", "[]"))});
    }
    return items;
}

std::int64_t TrashRepository::count() {
    return queue().read([](Connection& db) -> std::int64_t {
        const auto row = db.queryOne("SELECT COUNT(*) AS n FROM trash_items");
        return row ? row->optionalInteger("n").value_or(0) : 0;
    });
}

std::optional<TrashRow> TrashRepository::fetchRow(const std::string& id) {
    return queue().read([&](Connection& db) -> std::optional<TrashRow> {
        const auto row = db.queryOne(
            "SELECT kind, guid, show_slug, title, payload_json, files_json, deleted_at "
            "FROM trash_items WHERE id = ?",
            {Value(id)});
        if (!row) return std::nullopt;
        return TrashRow{trashItemKindFromStored(textOr(*row, "kind", "")),
                        textOr(*row, "guid", ""),
                        textOr(*row, "show_slug", ""),
                        textOr(*row, "title", ""),
                        textOr(*row, "payload_json", "{}"),
                        textOr(*row, "files_json", "[]"),
                        textOr(*row, "deleted_at", "")};
    });
}

void TrashRepository::insertItem(const std::string& id, TrashItem::Kind kind, const std::string& guid,
                                 const std::string& showSlug, const std::string& title, const std::string& payloadJSON,
                                 const std::vector<TrashFile>& files, const std::string& deletedAt) {
    const std::string filesJSON = TrashJSON::encode(files);
    queue().write([&](Connection& db) {
        db.execute(
            "INSERT INTO trash_items (id, kind, guid, show_slug, title, payload_json, files_json, deleted_at) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            {Value(id), Value(std::string(rawValue(kind))), Value(guid), Value(showSlug), Value(title),
             Value(payloadJSON), Value(filesJSON), Value(deletedAt)});
    });
}

void TrashRepository::deleteRow(const std::string& id) {
    queue().write([&](Connection& db) { db.execute("DELETE FROM trash_items WHERE id = ?", {Value(id)}); });
}

void TrashRepository::schedulePendingMedia(const std::string& guid, const std::string& mediaPath,
                                           const std::string& readyAt) {
    queue().write([&](Connection& db) {
        db.execute(
            "INSERT INTO trash_pending_media (guid, media_path, ready_at) VALUES (?, ?, ?) "
            "ON CONFLICT(guid) DO UPDATE SET media_path = excluded.media_path, ready_at = excluded.ready_at",
            {Value(guid), Value(mediaPath), Value(readyAt)});
    });
}

void TrashRepository::cancelPendingMedia(const std::string& guid) {
    queue().write([&](Connection& db) { db.execute("DELETE FROM trash_pending_media WHERE guid = ?", {Value(guid)}); });
}

std::optional<std::string> TrashRepository::pendingMediaPath(const std::string& guid) {
    return queue().read([&](Connection& db) -> std::optional<std::string> {
        const auto row = db.queryOne("SELECT media_path FROM trash_pending_media WHERE guid = ?", {Value(guid)});
        if (!row) return std::nullopt;
        return row->optionalText("media_path");
    });
}

std::vector<std::string> TrashRepository::idsDeletedBefore(const std::string& cutoffISO) {
    return queue().read([&](Connection& db) {
        std::vector<std::string> ids;
        for (const Row& row : db.query("SELECT id FROM trash_items WHERE deleted_at < ?", {Value(cutoffISO)})) {
            ids.push_back(row.text("id"));
        }
        return ids;
    });
}

std::vector<std::pair<std::string, std::string>> TrashRepository::pendingMediaDue(const std::string& nowISO) {
    return queue().read([&](Connection& db) {
        std::vector<std::pair<std::string, std::string>> due;
        for (const Row& row :
             db.query("SELECT guid, media_path FROM trash_pending_media WHERE ready_at <= ?", {Value(nowISO)})) {
            due.emplace_back(row.text("guid"), row.optionalText("media_path").value_or(""));
        }
        return due;
    });
}

}  // namespace quillary

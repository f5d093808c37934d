#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "QuillaryCore/State/LibraryDatabase.hpp"
#include "QuillaryCore/State/TrashRecords.hpp"

namespace quillary {

// The trash's rows: trash_items and trash_pending_media.
class TrashRepository {
public:
    explicit TrashRepository(LibraryDatabase database) : database_(std::move(database)) {}

    // Newest first.
    std::vector<TrashItem> items();
    std::int64_t count();
    std::optional<TrashRow> fetchRow(const std::string& id);
    void insertItem(const std::string& id, TrashItem::Kind kind, const std::string& guid, const std::string& showSlug,
                    const std::string& title, const std::string& payloadJSON, const std::vector<TrashFile>& files,
                    const std::string& deletedAt);
    void deleteRow(const std::string& id);
    // Ids of the items deleted before the cut-off (text order).
    std::vector<std::string> idsDeletedBefore(const std::string& cutoffISO);

    void schedulePendingMedia(const std::string& guid, const std::string& mediaPath, const std::string& readyAt);
    void cancelPendingMedia(const std::string& guid);
    std::optional<std::string> pendingMediaPath(const std::string& guid);
    // (guid, media path) of the waiting media due by `nowISO`.
    std::vector<std::pair<std::string, std::string>> pendingMediaDue(const std::string& nowISO);

private:
    platform::sqlite::DatabaseQueue& queue() const { return database_.queue(); }

    LibraryDatabase database_;
};

}  // namespace quillary

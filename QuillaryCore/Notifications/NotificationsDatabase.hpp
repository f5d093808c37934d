#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Platform/SQLite/DatabaseQueue.hpp"
#include "QuillaryCore/Notifications/NotificationRecord.hpp"

namespace quillary {

// notifications.sqlite: the in-app notification entries and the tombstones
// of the ones the user deleted, so regenerated entries never come back.
// Every operation throws the database layer's error; writes are atomic.
class NotificationsDatabase {
public:
    explicit NotificationsDatabase(const std::filesystem::path& url);
    static NotificationsDatabase inMemory();
    // Never fails: in memory with the schema, else a bare in-memory database.
    static NotificationsDatabase _empty();

    std::vector<NotificationRecord> fetchAll();
    // Inserts a record that is neither stored nor tombstoned.
    bool upsertIfNew(const NotificationRecord& record);
    void setRead(const std::string& id, bool read);
    void markResolved(const std::string& id);
    void markAllRead();
    // Removes the entry and tombstones its id.
    void deleteNotification(const std::string& id);
    // Undoes deleteNotification: drops the tombstone and stores the record.
    void restore(const NotificationRecord& record);
    void deleteWithoutTombstone(const std::string& id);
    void deleteAll();

private:
    explicit NotificationsDatabase(std::unique_ptr<platform::sqlite::DatabaseQueue> queue);
    static void migrate(platform::sqlite::DatabaseQueue& queue);

    std::unique_ptr<platform::sqlite::DatabaseQueue> queue_;
};

}  // namespace quillary

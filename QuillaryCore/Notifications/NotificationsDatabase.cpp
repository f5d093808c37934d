#include "QuillaryCore/Notifications/NotificationsDatabase.hpp"

#include <chrono>

#include "Platform/SQLite/Migrator.hpp"
#include "Platform/SQLite/Placeholders.hpp"

namespace quillary {
namespace {

using platform::sqlite::Connection;
using platform::sqlite::DatabaseQueue;
using platform::sqlite::Migrator;
using platform::sqlite::Value;

std::unique_ptr<DatabaseQueue> inMemoryQueue() {
    DatabaseQueue::Options options;
    options.requestWAL = false;
    return std::make_unique<DatabaseQueue>(":memory:", options);
}

double nowSeconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

const Migrator& notificationsMigrator() {
    static const Migrator migrator = [] {
        Migrator m;
        m.registerMigration("v1_notifications", [](Connection& db) {
            db.executeScript(R"(
                CREATE TABLE notification (
                    id TEXT PRIMARY KEY,
                    kind TEXT NOT NULL,
                    title TEXT NOT NULL,
                    detail TEXT NOT NULL,
                    timestamp TEXT NOT NULL,
                    isUnread INTEGER NOT NULL DEFAULT 1,
                    actionLabel TEXT,
                    createdAt REAL NOT NULL DEFAULT 0
                );
                CREATE INDEX idx_notification_createdAt ON notification(createdAt DESC);
                CREATE TABLE notification_dismissed (
                    id TEXT PRIMARY KEY,
                    dismissedAt REAL NOT NULL DEFAULT 0
                );)");
        });
        m.registerMigration("v2_new_episode_columns", [](Connection& db) {
            db.executeScript(
                "ALTER TABLE notification ADD COLUMN episodeGuid TEXT;"
                "ALTER TABLE notification ADD COLUMN showSlug TEXT;");
        });
        m.registerMigration("v3_triage_resolved_flag", [](Connection& db) {
            db.executeScript("ALTER TABLE notification ADD COLUMN isResolved INTEGER NOT NULL DEFAULT 0");
        });
        return m;
    }();
    return migrator;
}

// INSERT OR REPLACE of every column of the record.
void storeRecord(Connection& db, const NotificationRecord& record) {
    const auto columns = record.columnMap();
    std::string names;
    std::vector<Value> values;
    for (const auto& [column, value] : columns) {
        names += (names.empty() ? "" : ", ") + column;
        values.push_back(value);
    }
    db.execute("INSERT OR REPLACE INTO notification (" + names + ") VALUES (" +
                   platform::sqlite::placeholderList(columns.size()) + ")",
               values);
}

}  // namespace

NotificationsDatabase::NotificationsDatabase(const std::filesystem::path& url)
    : queue_(std::make_unique<DatabaseQueue>(url, DatabaseQueue::Options{})) {
    migrate(*queue_);
}

NotificationsDatabase::NotificationsDatabase(std::unique_ptr<DatabaseQueue> queue) : queue_(std::move(queue)) {}

NotificationsDatabase NotificationsDatabase::inMemory() {
    auto queue = inMemoryQueue();
    migrate(*queue);
    return NotificationsDatabase(std::move(queue));
}

NotificationsDatabase NotificationsDatabase::_empty() {
    try {
        return inMemory();
    } catch (const std::exception&) {
        // Without tables every later call fails with a database error, which
        // the notification centre already handles.
        return NotificationsDatabase(inMemoryQueue());
    }
}

void NotificationsDatabase::migrate(DatabaseQueue& queue) { notificationsMigrator().migrate(queue); }

std::vector<NotificationRecord> NotificationsDatabase::fetchAll() {
    return queue_->read([](Connection& db) {
        std::vector<NotificationRecord> records;
        for (const auto& row : db.query("SELECT * FROM notification ORDER BY createdAt DESC, id DESC")) {
            records.push_back(NotificationRecord::fromRow(row));
        }
        return records;
    });
}

bool NotificationsDatabase::upsertIfNew(const NotificationRecord& record) {
    return queue_->write([&](Connection& db) {
        if (db.queryOne("SELECT 1 FROM notification WHERE id = ?", {Value(record.id)})) return false;
        if (db.queryOne("SELECT 1 FROM notification_dismissed WHERE id = ?", {Value(record.id)})) return false;
        storeRecord(db, record);
        return true;
    });
}

void NotificationsDatabase::setRead(const std::string& id, bool read) {
    queue_->write([&](Connection& db) {
        db.execute("UPDATE notification SET isUnread = ? WHERE id = ?", {Value(std::int64_t{read ? 0 : 1}), Value(id)});
    });
}

void NotificationsDatabase::markResolved(const std::string& id) {
    queue_->write([&](Connection& db) { db.execute("UPDATE notification SET isResolved = 1 WHERE id = ?", {Value(id)}); });
}

void NotificationsDatabase::markAllRead() {
    queue_->write([](Connection& db) { db.execute("UPDATE notification SET isUnread = 0"); });
}

void NotificationsDatabase::deleteNotification(const std::string& id) {
    queue_->write([&](Connection& db) {
        db.execute("DELETE FROM notification WHERE id = ?", {Value(id)});
        db.execute("INSERT OR IGNORE INTO notification_dismissed (id, dismissedAt) VALUES (?, ?)",
                   {Value(id), Value(nowSeconds())});
    });
}

void NotificationsDatabase::restore(const NotificationRecord& record) {
    queue_->write([&](Connection& db) {
        db.execute("DELETE FROM notification_dismissed WHERE id = ?", {Value(record.id)});
        storeRecord(db, record);
    });
}

void NotificationsDatabase::deleteWithoutTombstone(const std::string& id) {
    queue_->write([&](Connection& db) { db.execute("DELETE FROM notification WHERE id = ?", {Value(id)}); });
}

void NotificationsDatabase::deleteAll() {
    queue_->write([](Connection& db) {
        db.execute("INSERT OR IGNORE INTO notification_dismissed (id, dismissedAt) SELECT id, ? FROM notification",
                   {Value(nowSeconds())});
        db.execute("DELETE FROM notification");
    });
}

}  // namespace quillary

#include "QuillaryCore/Notifications/NotificationsDatabase.hpp"

#include <gtest/gtest.h>

#include "Platform/SQLite/Migrator.hpp"
#include "tests/TestSupport/TempDir.hpp"

using namespace quillary;
using platform::sqlite::Connection;
using platform::sqlite::DatabaseQueue;

namespace {

NotificationRecord record(const std::string& id, double createdAt = 100) {
    NotificationRecord r;
    r.id = id;
    r.kind = "newEpisode";
    r.title = "New episode";
    r.detail = "detail";
    r.timestamp = "09:15";
    r.createdAt = createdAt;
    return r;
}

std::vector<std::string> ids(NotificationsDatabase& db) {
    std::vector<std::string> out;
    for (const auto& r : db.fetchAll()) out.push_back(r.id);
    return out;
}

}  // namespace

TEST(NotificationsDatabase, AFileFromTheFirstVersionGainsTheLaterColumns) {
    testsupport::TempDir dir;
    const auto file = dir / "notifications.sqlite";
    {
        DatabaseQueue old(file, {});
        platform::sqlite::Migrator first;
        first.registerMigration("v1_notifications", [](Connection& db) {
            db.executeScript(
                "CREATE TABLE notification (id TEXT PRIMARY KEY, kind TEXT NOT NULL, title TEXT NOT NULL, "
                "detail TEXT NOT NULL, timestamp TEXT NOT NULL, isUnread INTEGER NOT NULL DEFAULT 1, "
                "actionLabel TEXT, createdAt REAL NOT NULL DEFAULT 0);"
                "CREATE TABLE notification_dismissed (id TEXT PRIMARY KEY, dismissedAt REAL NOT NULL DEFAULT 0);"
                "INSERT INTO notification (id, kind, title, detail, timestamp) VALUES ('old', 'failure', 't', 'd', 'x');");
        });
        first.migrate(old);
    }
    NotificationsDatabase db(file);
    auto all = db.fetchAll();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_FALSE(all[0].isResolved);
    EXPECT_FALSE(all[0].episodeGuid || all[0].showSlug);
    DatabaseQueue check(file, {});
    auto names = check.read([](Connection& c) { return platform::sqlite::Migrator::appliedMigrations(c); });
    EXPECT_EQ(names, (std::set<std::string>{"v1_notifications", "v2_new_episode_columns", "v3_triage_resolved_flag"}));
}

TEST(NotificationsDatabase, TombstonesKeepDeletedEntriesFromComingBack) {
    auto db = NotificationsDatabase::inMemory();
    auto original = record("newep-1");
    EXPECT_TRUE(db.upsertIfNew(original));
    auto changed = original;
    changed.title = "changed";
    EXPECT_FALSE(db.upsertIfNew(changed));
    EXPECT_EQ(db.fetchAll().at(0).title, "New episode");

    db.deleteNotification("newep-1");
    EXPECT_TRUE(db.fetchAll().empty());
    EXPECT_FALSE(db.upsertIfNew(original));

    db.restore(original);
    EXPECT_EQ(db.fetchAll(), std::vector<NotificationRecord>{original});
    EXPECT_FALSE(db.upsertIfNew(original));  // stored again, so still not new

    db.deleteWithoutTombstone("newep-1");
    EXPECT_TRUE(db.upsertIfNew(original));
}

TEST(NotificationsDatabase, DeleteAllTombstonesEveryEntry) {
    auto db = NotificationsDatabase::inMemory();
    for (const char* id : {"a", "b", "c"}) db.upsertIfNew(record(id));
    db.deleteAll();
    db.deleteAll();
    EXPECT_TRUE(db.fetchAll().empty());
    for (const char* id : {"a", "b", "c"}) EXPECT_FALSE(db.upsertIfNew(record(id))) << id;
    EXPECT_TRUE(db.upsertIfNew(record("d")));
}

TEST(NotificationsDatabase, OrderAndFlags) {
    auto db = NotificationsDatabase::inMemory();
    db.upsertIfNew(record("a", 5));
    db.upsertIfNew(record("b", 5));
    db.upsertIfNew(record("c", 9));
    EXPECT_EQ(ids(db), (std::vector<std::string>{"c", "b", "a"}));

    db.markAllRead();
    db.setRead("a", false);
    db.markResolved("b");
    db.markResolved("missing");
    for (const auto& r : db.fetchAll()) {
        EXPECT_EQ(r.isUnread, r.id == "a") << r.id;
        EXPECT_EQ(r.isResolved, r.id == "b") << r.id;
    }
}

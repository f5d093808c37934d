#include "Platform/SQLite/DatabaseQueue.hpp"

#include <sqlite3.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Concurrency/InterfaceThread.hpp"
#include "Platform/Concurrency/ManualMainLoop.hpp"
#include "Platform/SQLite/DatabaseError.hpp"
#include "Platform/SQLite/Migrator.hpp"
#include "tests/TestSupport/TempDir.hpp"

using namespace platform::sqlite;
using testsupport::TempDir;

namespace {

DatabaseQueue makeQueue(const TempDir& dir, DatabaseQueue::Options options = {}) {
    return DatabaseQueue(dir / "test.sqlite", options);
}

}  // namespace

TEST(DatabaseQueue, OpensInWALAndReadsColumnsByName) {
    TempDir dir;
    auto queue = makeQueue(dir);
    EXPECT_EQ(queue.journalMode(), "wal");
    queue.write([](Connection& db) {
        db.executeScript("CREATE TABLE t (a TEXT NOT NULL, b INTEGER, c REAL, d BLOB)");
        db.execute("INSERT INTO t VALUES (?, ?, ?, ?)", {Value("x"), Value(std::int64_t{7}), Value(2.5), Value(nullptr)});
    });
    auto row = queue.read([](Connection& db) { return db.queryOne("SELECT * FROM t"); });
    ASSERT_TRUE(row);
    EXPECT_EQ(row->text("a"), "x");
    EXPECT_EQ(row->integer("b"), 7);
    EXPECT_EQ(row->text("b"), "7");
    EXPECT_DOUBLE_EQ(row->real("c"), 2.5);
    EXPECT_FALSE(row->optionalText("d"));
    EXPECT_TRUE(row->has("d"));
    EXPECT_FALSE(row->has("e"));
    EXPECT_THROW(row->optionalText("e"), DatabaseError);
    EXPECT_THROW(row->text("d"), DatabaseError);
}

TEST(DatabaseQueue, ParametersNeverBecomeSQL) {
    TempDir dir;
    auto queue = makeQueue(dir);
    queue.write([](Connection& db) {
        db.executeScript("CREATE TABLE t (name TEXT)");
        db.execute("INSERT INTO t VALUES (?)", {Value("x'); DROP TABLE t; --")});
    });
    auto rows = queue.read([](Connection& db) { return db.query("SELECT name FROM t"); });
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text("name"), "x'); DROP TABLE t; --");
}

TEST(DatabaseQueue, AFailedWriteRollsBackAsAWhole) {
    TempDir dir;
    auto queue = makeQueue(dir);
    queue.write([](Connection& db) { db.executeScript("CREATE TABLE t (id INTEGER PRIMARY KEY)"); });
    EXPECT_THROW(queue.write([](Connection& db) {
        db.execute("INSERT INTO t VALUES (1)");
        db.execute("INSERT INTO t VALUES (1)");  // primary key clash
    }),
                 DatabaseError);
    auto count = queue.read([](Connection& db) { return db.queryOne("SELECT count(*) AS n FROM t")->integer("n"); });
    EXPECT_EQ(count, 0);
}

TEST(DatabaseQueue, ReentrantUseIsRefusedInsteadOfDeadlocking) {
    auto queue = DatabaseQueue::inMemory();
    try {
        queue.read([&](Connection&) { return queue.read([](Connection&) { return 1; }); });
        FAIL() << "expected an error";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.code(), DatabaseErrorCode::reentrantAccess);
    }
    EXPECT_EQ(queue.read([](Connection&) { return 2; }), 2);
}

TEST(DatabaseQueue, ThreadsTakeTurnsAndEachIsStillRefusedReentry) {
    TempDir dir;
    auto queue = makeQueue(dir);
    queue.write([](Connection& db) { db.executeScript("CREATE TABLE t (n INTEGER)"); });
    constexpr int kThreads = 4;
    constexpr int kWrites = 25;
    std::vector<std::jthread> writers;
    std::atomic<int> refused{0};
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&] {
            for (int i = 0; i < kWrites; ++i) {
                queue.write([](Connection& db) { db.execute("INSERT INTO t VALUES (1)"); });
            }
            try {
                queue.read([&](Connection&) { return queue.read([](Connection&) { return 0; }); });
            } catch (const DatabaseError& error) {
                if (error.code() == DatabaseErrorCode::reentrantAccess) ++refused;
            }
        });
    }
    writers.clear();
    EXPECT_EQ(refused, kThreads);
    auto count = queue.read([](Connection& db) { return db.queryOne("SELECT count(*) AS n FROM t")->integer("n"); });
    EXPECT_EQ(count, kThreads * kWrites);
}

TEST(DatabaseQueue, QueryOnlyRefusesWrites) {
    TempDir dir;
    makeQueue(dir).write([](Connection& db) { db.executeScript("CREATE TABLE t (a)"); });
    DatabaseQueue::Options options;
    options.queryOnly = true;
    options.requestWAL = false;
    auto reader = makeQueue(dir, options);
    EXPECT_THROW(reader.write([](Connection& db) { db.execute("INSERT INTO t VALUES (1)"); }), DatabaseError);
    EXPECT_TRUE(reader.read([](Connection& db) { return db.tableExists("t"); }));
}

TEST(DatabaseQueue, ErrorsTellWhatFailedAndKeepTheStatementForTheLog) {
    TempDir dir;
    auto queue = makeQueue(dir);
    queue.write([](Connection& db) {
        db.executeScript("CREATE TABLE t (a TEXT NOT NULL);"
                         "CREATE TRIGGER refuse BEFORE INSERT ON t WHEN NEW.a = 'no' "
                         "BEGIN SELECT RAISE(ABORT, 'refused by the trigger'); END");
    });
    struct Case {
        const char* name;
        std::function<void(Connection&)> work;
        DatabaseErrorCode code;
        std::string reason;
        std::string statement;
    };
    const Case cases[] = {
        {"prepare", [](Connection& db) { db.query("SELECT * FROM missing"); }, DatabaseErrorCode::prepareFailed,
         "no such table: missing", "SELECT * FROM missing"},
        {"step", [](Connection& db) { db.execute("INSERT INTO t (a) VALUES (?)", {Value("no")}); },
         DatabaseErrorCode::stepFailed, "refused by the trigger", "INSERT INTO t (a) VALUES (?)"},
        {"script", [](Connection& db) { db.executeScript("INSERT INTO t (a) VALUES (NULL)"); },
         DatabaseErrorCode::stepFailed, "NOT NULL constraint failed: t.a", "INSERT INTO t (a) VALUES (NULL)"},
        {"values", [](Connection& db) { db.query("SELECT a FROM t WHERE a = ?", {}); }, DatabaseErrorCode::bindFailed,
         "the wrong number of values (0 for 1)", "SELECT a FROM t WHERE a = ?"},
    };
    for (const Case& c : cases) {
        try {
            queue.write(c.work);
            ADD_FAILURE() << c.name << " did not fail";
        } catch (const DatabaseError& error) {
            const std::string shown = error.what();
            EXPECT_EQ(error.code(), c.code) << c.name;
            EXPECT_EQ(shown.rfind("The database ", 0), 0u) << shown;
            EXPECT_NE(shown.find(c.reason), std::string::npos) << shown;
            EXPECT_EQ(shown.find(c.statement), std::string::npos) << shown;
            EXPECT_NE(error.logDescription().find(c.statement), std::string::npos) << error.logDescription();
        }
    }
    try {
        queue.write([](Connection& db) { db.execute("INSERT INTO t (a) VALUES (?)", {Value("no")}); });
    } catch (const DatabaseError& error) {
        EXPECT_NE(error.resultCode(), 0);
    }
}

TEST(DatabaseQueue, OpeningAMissingFileReadOnlyFails) {
    TempDir dir;
    DatabaseQueue::Options options;
    options.mode = OpenMode::readOnly;
    EXPECT_THROW(makeQueue(dir, options), DatabaseError);
}

TEST(Migrator, AppliesEachNamedMigrationOnceInOrder) {
    TempDir dir;
    Migrator migrator;
    std::vector<std::string> ran;
    migrator.registerMigration("v1", [&](Connection& db) {
        ran.push_back("v1");
        db.executeScript("CREATE TABLE t (a TEXT)");
    });
    migrator.registerMigration("v2", [&](Connection& db) {
        ran.push_back("v2");
        db.executeScript("ALTER TABLE t ADD COLUMN b TEXT");
    });
    {
        auto queue = makeQueue(dir);
        EXPECT_EQ(migrator.migrate(queue), (std::vector<std::string>{"v1", "v2"}));
    }
    auto queue = makeQueue(dir);
    EXPECT_TRUE(migrator.migrate(queue).empty());
    EXPECT_EQ(ran, (std::vector<std::string>{"v1", "v2"}));
    auto columns = queue.read([](Connection& db) { return db.columnNames("t"); });
    EXPECT_EQ(columns, (std::vector<std::string>{"a", "b"}));
    EXPECT_THROW(migrator.registerMigration("v1", [](Connection&) {}), DatabaseError);
}

TEST(Migrator, AFailingMigrationLeavesNoTraceAndNamesItself) {
    auto queue = DatabaseQueue::inMemory();
    Migrator migrator;
    migrator.registerMigration("broken", [](Connection& db) {
        db.executeScript("CREATE TABLE half (a)");
        db.executeScript("THIS IS NOT SQL");
    });
    try {
        migrator.migrate(queue);
        FAIL();
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.code(), DatabaseErrorCode::migrationFailed);
        EXPECT_NE(std::string(error.what()).find("\"broken\""), std::string::npos);
        EXPECT_EQ(std::string(error.what()).find("THIS IS NOT SQL"), std::string::npos) << error.what();
        EXPECT_NE(error.logDescription().find("THIS IS NOT SQL"), std::string::npos) << error.logDescription();
    }
    queue.read([](Connection& db) {
        EXPECT_FALSE(db.tableExists("half"));
        EXPECT_TRUE(Migrator::appliedMigrations(db).empty());
    });
}

TEST(SQLiteBuild, HasFTS5WithUnicode61) {
    auto queue = DatabaseQueue::inMemory();
    auto hits = queue.write([](Connection& db) {
        db.executeScript("CREATE VIRTUAL TABLE f USING fts5(body, tokenize = 'unicode61 remove_diacritics 2')");
        db.execute("INSERT INTO f (body) VALUES (?)", {Value("Café au lait")});
        return db.query("SELECT body FROM f WHERE f MATCH ?", {Value("cafe")});
    });
    EXPECT_EQ(hits.size(), 1u);
}

// In the test build a statement on the interface thread fails where it is
// run, whichever way it reaches SQLite; other threads, and the same thread
// outside its binding, are unaffected and the queue stays usable.
TEST(DatabaseQueue, RefusesStatementsOnTheInterfaceThread) {
    using platform::concurrency::InterfaceThread;
    TempDir dir;
    auto queue = makeQueue(dir);
    queue.write([](Connection& db) { db.executeScript("CREATE TABLE t (a INTEGER)"); });
    const std::vector<std::pair<const char*, std::function<void()>>> ways{
        {"read", [&] { queue.read([](Connection& db) { return db.query("SELECT a FROM t"); }); }},
        {"write", [&] { queue.write([](Connection& db) { db.execute("INSERT INTO t VALUES (1)"); }); }},
        {"script", [&] { queue.withoutTransaction([](Connection& db) { db.executeScript("PRAGMA optimize"); }); }},
    };
    for (const auto& [name, work] : ways) {
        SCOPED_TRACE(name);
        platform::concurrency::ManualMainLoop loop;
        loop.poster()(work);
        try {
            loop.runPending();
            ADD_FAILURE() << "no error on the interface thread";
        } catch (const DatabaseError& error) {
            EXPECT_EQ(error.code(), DatabaseErrorCode::interfaceThreadAccess);
            EXPECT_NE(error.logDescription().find("SQL on the interface thread"), std::string::npos);
        }
        EXPECT_FALSE(InterfaceThread::isCurrent());
        EXPECT_NO_THROW(work());
        const InterfaceThread::Binding binding;
        std::thread elsewhere([&] { EXPECT_NO_THROW(work()); });
        elsewhere.join();
        EXPECT_THROW(work(), DatabaseError);
    }
    EXPECT_EQ(queue.read([](Connection& db) { return db.queryOne("SELECT COUNT(*) AS n FROM t"); })->integer("n"), 2);
}

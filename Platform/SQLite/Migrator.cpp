#include "Platform/SQLite/Migrator.hpp"

#include <fmt/format.h>

#include "Platform/SQLite/DatabaseError.hpp"

namespace platform::sqlite {
namespace {

constexpr const char* kCreateBookkeeping =
    "CREATE TABLE IF NOT EXISTS grdb_migrations (identifier TEXT NOT NULL PRIMARY KEY)";

}  // namespace

void Migrator::registerMigration(std::string name, Migration migration) {
    for (const auto& existing : migrations_) {
        if (existing.first == name) {
            throw DatabaseError(DatabaseErrorCode::migrationFailed,
                                fmt::format("The migration \"{}\" is registered twice", name));
        }
    }
    migrations_.emplace_back(std::move(name), std::move(migration));
}

std::set<std::string> Migrator::appliedMigrations(Connection& connection) {
    std::set<std::string> names;
    if (!connection.tableExists("grdb_migrations")) return names;
    for (const Row& row : connection.query("SELECT identifier FROM grdb_migrations")) {
        names.insert(row.text("identifier"));
    }
    return names;
}

std::vector<std::string> Migrator::migrate(DatabaseQueue& queue) const {
    queue.write([](Connection& connection) { connection.executeScript(kCreateBookkeeping); });
    const std::set<std::string> applied = queue.read([](Connection& connection) { return appliedMigrations(connection); });
    std::vector<std::string> appliedNow;
    for (const auto& [name, migration] : migrations_) {
        if (applied.count(name) > 0) continue;
        try {
            queue.write([&](Connection& connection) {
                migration(connection);
                connection.execute("INSERT INTO grdb_migrations (identifier) VALUES (?)", {Value(name)});
            });
        } catch (const DatabaseError& error) {
            throw DatabaseError(DatabaseErrorCode::migrationFailed,
                                fmt::format("The database migration \"{}\" failed: {}", name, error.what()),
                                fmt::format("The database migration \"{}\" failed: {}", name, error.logDescription()),
                                error.resultCode());
        }
        appliedNow.push_back(name);
    }
    return appliedNow;
}

}  // namespace platform::sqlite

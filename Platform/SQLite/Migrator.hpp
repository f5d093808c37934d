#pragma once

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Platform/SQLite/DatabaseQueue.hpp"

namespace platform::sqlite {

// Named migrations applied once each, in registration order, each in its own
// write transaction. Applied names are recorded in `grdb_migrations`, the
// bookkeeping table the companion tool reads as well.
class Migrator {
public:
    using Migration = std::function<void(Connection&)>;

    void registerMigration(std::string name, Migration migration);
    // Applies every migration not yet recorded; returns the names it applied.
    std::vector<std::string> migrate(DatabaseQueue& queue) const;
    static std::set<std::string> appliedMigrations(Connection& connection);

private:
    std::vector<std::pair<std::string, Migration>> migrations_;
};

}  // namespace platform::sqlite

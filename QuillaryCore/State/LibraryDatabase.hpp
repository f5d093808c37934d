#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "Platform/SQLite/DatabaseQueue.hpp"

namespace quillary {

// The one owner of the serialized read-write connection to state.sqlite
// (WAL, 5 s busy time-out); copies share it. Only the repositories of
// StateStore use the queue: nothing above the database layer gets it.
class LibraryDatabase {
public:
    // Opens (creating when missing; the folder must exist). With
    // `runMigrations` a new file gets the named migrations and every file the
    // additive step; without it no table is touched.
    LibraryDatabase(const std::filesystem::path& databaseURL, bool runMigrations);
    // A private, empty in-memory database with the full schema.
    static LibraryDatabase inMemory();

    platform::sqlite::DatabaseQueue& queue() const { return *queue_; }

private:
    LibraryDatabase(std::shared_ptr<platform::sqlite::DatabaseQueue> queue, const std::string& label,
                    bool runMigrations);
    void finishOpening(const std::string& label, bool runMigrations);
    void prepareSchema(const std::string& label);

    std::shared_ptr<platform::sqlite::DatabaseQueue> queue_;
};

}  // namespace quillary

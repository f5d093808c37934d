#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/SQLite/Row.hpp"
#include "Platform/SQLite/Statement.hpp"
#include "Platform/SQLite/Value.hpp"

struct sqlite3;

namespace platform::sqlite {

enum class OpenMode { readWriteCreate, readOnly };

// One SQLite connection. Not safe for concurrent use on its own: share it
// through a DatabaseQueue.
class Connection {
public:
    Connection(const std::filesystem::path& file, OpenMode mode);
    static Connection inMemory();
    ~Connection();
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&&) = delete;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Runs one or more statements that take no parameters (schema, pragmas).
    void executeScript(std::string_view sql);
    // Runs one statement with bound parameters; returns the rows changed.
    int execute(std::string_view sql, const std::vector<Value>& parameters = {});
    std::vector<Row> query(std::string_view sql, const std::vector<Value>& parameters = {});
    std::optional<Row> queryOne(std::string_view sql, const std::vector<Value>& parameters = {});
    Statement prepare(std::string_view sql);

    std::int64_t lastInsertRowID() const;
    void setBusyTimeout(std::chrono::milliseconds timeout);
    // Asks for a journal mode and returns the mode SQLite reports ("wal" …).
    std::string requestJournalMode(std::string_view mode);

    bool tableExists(std::string_view table);
    std::vector<std::string> columnNames(std::string_view table);

    sqlite3* handle() const { return database_; }

private:
    explicit Connection(sqlite3* database) : database_(database) {}

    sqlite3* database_ = nullptr;
};

}  // namespace platform::sqlite

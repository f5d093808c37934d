#include "Platform/SQLite/Connection.hpp"

#include <sqlite3.h>

#include <fmt/format.h>

#include "Platform/SQLite/DatabaseError.hpp"
#include "Platform/SQLite/Statement.hpp"

namespace platform::sqlite {
namespace {

sqlite3* openDatabase(const std::string& name, int flags, const std::string& label) {
    sqlite3* database = nullptr;
    int result = sqlite3_open_v2(name.c_str(), &database, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (result != SQLITE_OK) {
        std::string reason = database ? sqlite3_errmsg(database) : sqlite3_errstr(result);
        sqlite3_close_v2(database);
        throw DatabaseError(DatabaseErrorCode::openFailed,
                            fmt::format("Could not open the database {} ({})", label, reason), result);
    }
    sqlite3_extended_result_codes(database, 1);
    return database;
}

}  // namespace

Connection::Connection(const std::filesystem::path& file, OpenMode mode) {
    int flags = mode == OpenMode::readOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    database_ = openDatabase(file.string(), flags, file.string());
}

Connection Connection::inMemory() {
    return Connection(openDatabase(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, ":memory:"));
}

Connection::~Connection() { sqlite3_close_v2(database_); }

Connection::Connection(Connection&& other) noexcept : database_(other.database_) { other.database_ = nullptr; }

void Connection::executeScript(std::string_view sql) {
    char* message = nullptr;
    std::string script(sql);
    int result = sqlite3_exec(database_, script.c_str(), nullptr, nullptr, &message);
    if (result != SQLITE_OK) {
        std::string reason = message ? message : sqlite3_errstr(result);
        sqlite3_free(message);
        throw DatabaseError(DatabaseErrorCode::stepFailed,
                            fmt::format("The database could not carry out a request ({}).", reason),
                            fmt::format("SQL failed ({}): {}", reason, script), sqlite3_extended_errcode(database_));
    }
}

int Connection::execute(std::string_view sql, const std::vector<Value>& parameters) {
    Statement statement(database_, sql);
    statement.bindAll(parameters);
    while (statement.step()) {
    }
    return sqlite3_changes(database_);
}

std::vector<Row> Connection::query(std::string_view sql, const std::vector<Value>& parameters) {
    Statement statement(database_, sql);
    statement.bindAll(parameters);
    return statement.fetchAll();
}

std::optional<Row> Connection::queryOne(std::string_view sql, const std::vector<Value>& parameters) {
    Statement statement(database_, sql);
    statement.bindAll(parameters);
    if (!statement.step()) return std::nullopt;
    return statement.row();
}

Statement Connection::prepare(std::string_view sql) { return Statement(database_, sql); }

std::int64_t Connection::lastInsertRowID() const { return sqlite3_last_insert_rowid(database_); }

void Connection::setBusyTimeout(std::chrono::milliseconds timeout) {
    sqlite3_busy_timeout(database_, static_cast<int>(timeout.count()));
}

std::string Connection::requestJournalMode(std::string_view mode) {
    // A pragma's argument cannot be bound; accept only plain mode words.
    for (char c : mode) {
        if (!(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z')) {
            throw DatabaseError(DatabaseErrorCode::prepareFailed, fmt::format("Not a journal mode: {}", mode));
        }
    }
    auto row = queryOne(fmt::format("PRAGMA journal_mode = {}", mode));
    return row ? row->text("journal_mode") : std::string();
}

bool Connection::tableExists(std::string_view table) {
    return queryOne("SELECT 1 FROM sqlite_master WHERE type IN ('table', 'view') AND name = ?",
                    {Value(std::string(table))})
        .has_value();
}

std::vector<std::string> Connection::columnNames(std::string_view table) {
    std::vector<std::string> names;
    for (const Row& row : query("SELECT name FROM pragma_table_info(?)", {Value(std::string(table))})) {
        names.push_back(row.text("name"));
    }
    return names;
}

}  // namespace platform::sqlite

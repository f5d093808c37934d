#include "Platform/SQLite/Statement.hpp"

#include <sqlite3.h>

#include <fmt/format.h>

#include "Platform/SQLite/DatabaseError.hpp"

namespace platform::sqlite {
namespace {

Value columnValue(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
        case SQLITE_INTEGER: return Value(static_cast<std::int64_t>(sqlite3_column_int64(statement, column)));
        case SQLITE_FLOAT: return Value(sqlite3_column_double(statement, column));
        case SQLITE_TEXT: {
            auto text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
            return Value(std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column))));
        }
        case SQLITE_BLOB: {
            auto bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, column));
            auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
            return Value(Blob{std::vector<std::uint8_t>(bytes, bytes + size)});
        }
        default: return Value(nullptr);
    }
}

}  // namespace

Statement::Statement(sqlite3* database, std::string_view sql) : database_(database), sql_(sql) {
    int result = sqlite3_prepare_v2(database_, sql_.data(), static_cast<int>(sql_.size()), &statement_, nullptr);
    if (result != SQLITE_OK) {
        const std::string reason = sqlite3_errmsg(database_);
        throw DatabaseError(DatabaseErrorCode::prepareFailed,
                            fmt::format("The database could not prepare a request ({}).", reason),
                            fmt::format("Could not prepare SQL ({}): {}", reason, sql_),
                            sqlite3_extended_errcode(database_));
    }
}

Statement::~Statement() { sqlite3_finalize(statement_); }

Statement::Statement(Statement&& other) noexcept
    : database_(other.database_), statement_(other.statement_), sql_(std::move(other.sql_)) {
    other.statement_ = nullptr;
}

void Statement::bind(int index, const Value& value) {
    int result = SQLITE_OK;
    if (auto number = std::get_if<std::int64_t>(&value)) {
        result = sqlite3_bind_int64(statement_, index, *number);
    } else if (auto real = std::get_if<double>(&value)) {
        result = sqlite3_bind_double(statement_, index, *real);
    } else if (auto text = std::get_if<std::string>(&value)) {
        result = sqlite3_bind_text64(statement_, index, text->data(), text->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    } else if (auto blob = std::get_if<Blob>(&value)) {
        result = sqlite3_bind_blob64(statement_, index, blob->bytes.data(), blob->bytes.size(), SQLITE_TRANSIENT);
    } else {
        result = sqlite3_bind_null(statement_, index);
    }
    if (result != SQLITE_OK) {
        const std::string reason = sqlite3_errmsg(database_);
        throw DatabaseError(DatabaseErrorCode::bindFailed,
                            fmt::format("The database could not take a value for a request ({}).", reason),
                            fmt::format("Could not bind parameter {} ({}): {}", index, reason, sql_), result);
    }
}

void Statement::bind(std::string_view name, const Value& value) {
    int index = sqlite3_bind_parameter_index(statement_, std::string(name).c_str());
    if (index == 0) {
        throw DatabaseError(DatabaseErrorCode::bindFailed,
                            fmt::format("The database request has no parameter named {}.", name),
                            fmt::format("No parameter named {} in: {}", name, sql_));
    }
    bind(index, value);
}

void Statement::bindAll(const std::vector<Value>& values) {
    if (static_cast<int>(values.size()) != sqlite3_bind_parameter_count(statement_)) {
        const int expected = sqlite3_bind_parameter_count(statement_);
        throw DatabaseError(DatabaseErrorCode::bindFailed,
                            fmt::format("The database request was given the wrong number of values ({} for {}).",
                                        values.size(), expected),
                            fmt::format("Expected {} parameters, got {}: {}", expected, values.size(), sql_));
    }
    for (std::size_t i = 0; i < values.size(); ++i) bind(static_cast<int>(i) + 1, values[i]);
}

bool Statement::step() {
    int result = sqlite3_step(statement_);
    if (result == SQLITE_ROW) return true;
    if (result == SQLITE_DONE) return false;
    const std::string reason = sqlite3_errmsg(database_);
    throw DatabaseError(DatabaseErrorCode::stepFailed,
                        fmt::format("The database could not carry out a request ({}).", reason),
                        fmt::format("SQL failed ({}): {}", reason, sql_), sqlite3_extended_errcode(database_));
}

Row Statement::row() const {
    const int count = sqlite3_column_count(statement_);
    std::vector<std::pair<std::string, Value>> columns;
    columns.reserve(static_cast<std::size_t>(count));
    for (int column = 0; column < count; ++column) {
        columns.emplace_back(sqlite3_column_name(statement_, column), columnValue(statement_, column));
    }
    return Row(std::move(columns));
}

void Statement::reset() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

std::vector<Row> Statement::fetchAll() {
    std::vector<Row> rows;
    while (step()) rows.push_back(row());
    return rows;
}

}  // namespace platform::sqlite

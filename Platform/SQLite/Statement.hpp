#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Platform/SQLite/Row.hpp"
#include "Platform/SQLite/Value.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace platform::sqlite {

// One prepared statement. Values reach SQL only as bound parameters.
class Statement {
public:
    Statement(sqlite3* database, std::string_view sql);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&&) = delete;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binds parameter `index` (1-based, the order of ? in the SQL).
    void bind(int index, const Value& value);
    // Binds a named parameter such as ":guid".
    void bind(std::string_view name, const Value& value);
    void bindAll(const std::vector<Value>& values);

    // Advances to the next row; false when the statement is done.
    bool step();
    Row row() const;
    void reset();

    // Runs to completion, returning every row.
    std::vector<Row> fetchAll();

private:
    sqlite3* database_;
    sqlite3_stmt* statement_ = nullptr;
    std::string sql_;
};

}  // namespace platform::sqlite

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/SQLite/Value.hpp"

namespace platform::sqlite {

// One result row, read by column name. Reading a column the row does not have
// throws; ask `has` first where a column may be missing (older files).
// A value of another storage class is converted the way SQLite converts it.
class Row {
public:
    Row() = default;
    explicit Row(std::vector<std::pair<std::string, Value>> columns) : columns_(std::move(columns)) {}

    bool has(std::string_view column) const;
    bool isNull(std::string_view column) const;
    const Value& value(std::string_view column) const;

    // Throw when the column is missing or NULL.
    std::string text(std::string_view column) const;
    std::int64_t integer(std::string_view column) const;
    double real(std::string_view column) const;

    // Absent when the column is NULL; throw when it is missing.
    std::optional<std::string> optionalText(std::string_view column) const;
    std::optional<std::int64_t> optionalInteger(std::string_view column) const;
    std::optional<double> optionalReal(std::string_view column) const;

    const std::vector<std::pair<std::string, Value>>& columns() const { return columns_; }

private:
    const Value& required(std::string_view column) const;

    std::vector<std::pair<std::string, Value>> columns_;
};

}  // namespace platform::sqlite

#include "Platform/SQLite/Row.hpp"

#include <cstdlib>

#include <fmt/format.h>

#include "Platform/SQLite/DatabaseError.hpp"

namespace platform::sqlite {
namespace {

std::string asText(const Value& value) {
    if (auto text = std::get_if<std::string>(&value)) return *text;
    if (auto number = std::get_if<std::int64_t>(&value)) return std::to_string(*number);
    if (auto number = std::get_if<double>(&value)) return fmt::format("{}", *number);
    if (auto blob = std::get_if<Blob>(&value)) return std::string(blob->bytes.begin(), blob->bytes.end());
    return {};
}

std::int64_t asInteger(const Value& value) {
    if (auto number = std::get_if<std::int64_t>(&value)) return *number;
    if (auto number = std::get_if<double>(&value)) return static_cast<std::int64_t>(*number);
    return std::strtoll(asText(value).c_str(), nullptr, 10);
}

double asReal(const Value& value) {
    if (auto number = std::get_if<double>(&value)) return *number;
    if (auto number = std::get_if<std::int64_t>(&value)) return static_cast<double>(*number);
    return std::strtod(asText(value).c_str(), nullptr);
}

}  // namespace

bool Row::has(std::string_view column) const {
    for (const auto& entry : columns_) {
        if (entry.first == column) return true;
    }
    return false;
}

const Value& Row::value(std::string_view column) const {
    for (const auto& entry : columns_) {
        if (entry.first == column) return entry.second;
    }
    throw DatabaseError(DatabaseErrorCode::missingColumn, fmt::format("The row has no column \"{}\"", column));
}

bool Row::isNull(std::string_view column) const { return sqlite::isNull(value(column)); }

const Value& Row::required(std::string_view column) const {
    const Value& found = value(column);
    if (sqlite::isNull(found)) {
        throw DatabaseError(DatabaseErrorCode::nullColumn, fmt::format("The column \"{}\" is NULL", column));
    }
    return found;
}

std::string Row::text(std::string_view column) const { return asText(required(column)); }
std::int64_t Row::integer(std::string_view column) const { return asInteger(required(column)); }
double Row::real(std::string_view column) const { return asReal(required(column)); }

std::optional<std::string> Row::optionalText(std::string_view column) const {
    const Value& found = value(column);
    if (sqlite::isNull(found)) return std::nullopt;
    return asText(found);
}

std::optional<std::int64_t> Row::optionalInteger(std::string_view column) const {
    const Value& found = value(column);
    if (sqlite::isNull(found)) return std::nullopt;
    return asInteger(found);
}

std::optional<double> Row::optionalReal(std::string_view column) const {
    const Value& found = value(column);
    if (sqlite::isNull(found)) return std::nullopt;
    return asReal(found);
}

}  // namespace platform::sqlite

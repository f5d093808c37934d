#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace platform::sqlite {

struct Blob {
    std::vector<std::uint8_t> bytes;
    bool operator==(const Blob&) const = default;
};

// One SQL value in its storage class: NULL, INTEGER, REAL, TEXT or BLOB.
using Value = std::variant<std::nullptr_t, std::int64_t, double, std::string, Blob>;

inline bool isNull(const Value& value) { return std::holds_alternative<std::nullptr_t>(value); }

// Absent optionals bind as NULL.
inline Value toValue(const std::optional<std::string>& text) { return text ? Value(*text) : Value(nullptr); }
inline Value toValue(const std::optional<std::int64_t>& number) { return number ? Value(*number) : Value(nullptr); }
inline Value toValue(const std::optional<double>& number) { return number ? Value(*number) : Value(nullptr); }

}  // namespace platform::sqlite

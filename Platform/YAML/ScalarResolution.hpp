#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::yaml {

// The one rule by which scalars become values, shared by reading and writing
// so that what we write reads back the same, here and in the companion tool.
//
// Reading follows the YAML 1.2 core schema:
//   - a quoted or block (| >) scalar is always text;
//   - a plain scalar is null for "", "~", "null", "Null", "NULL";
//     a boolean for "true", "True", "TRUE", "false", "False", "FALSE";
//     an integer for [-+]?[0-9]+, 0o[0-7]+ or 0x[0-9a-fA-F]+;
//     a real for [-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?,
//     [-+]?(\.inf|\.Inf|\.INF) or \.nan|\.NaN|\.NAN;
//     text otherwise (so "yes", "on", "09:00" and "2024-01-31" are text);
//   - an explicit standard tag (!!str, !!int, !!float, !!bool, !!null) wins.
//
// Writing: text is written plain only when it reads back as text under this
// rule and under YAML 1.1 too (older readers take yes/no/on/off for booleans
// and 10:30 for a number), otherwise double-quoted. Numbers and booleans are
// written plain in the forms above; a real always carries a "." or exponent.
enum class ScalarType { null, boolean, integer, real, text };

ScalarType resolvePlainScalar(std::string_view text);

// True when plain `text` would not read back as that same text.
bool textNeedsQuotes(std::string_view text);

std::optional<bool> parseBoolean(std::string_view text);
// Decimal, 0o octal or 0x hexadecimal; none when not an integer of the core
// schema or outside the signed 64-bit range.
std::optional<std::int64_t> parseInteger(std::string_view text);
// A real or an integer of the core schema; none beyond what a double holds.
std::optional<double> parseReal(std::string_view text);

// The plain forms that read back as the same value.
std::string formatInteger(std::int64_t value);
std::string formatReal(double value);

}  // namespace platform::yaml

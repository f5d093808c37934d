#include "Platform/YAML/ScalarResolution.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace platform::yaml {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isOctalDigit(char c) { return c >= '0' && c <= '7'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool isOneOf(std::string_view text, std::initializer_list<std::string_view> words) {
    for (std::string_view word : words) {
        if (text == word) return true;
    }
    return false;
}

bool isNullWord(std::string_view text) { return isOneOf(text, {"", "~", "null", "Null", "NULL"}); }

bool allOf(std::string_view text, bool (*predicate)(char)) {
    if (text.empty()) return false;
    for (char c : text) {
        if (!predicate(c)) return false;
    }
    return true;
}

std::string_view withoutSign(std::string_view text) {
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
    return text;
}

bool isDecimalInteger(std::string_view text) { return allOf(withoutSign(text), isDigit); }
bool isOctalInteger(std::string_view text) { return text.starts_with("0o") && allOf(text.substr(2), isOctalDigit); }
bool isHexInteger(std::string_view text) { return text.starts_with("0x") && allOf(text.substr(2), isHexDigit); }

bool isInfinity(std::string_view text) { return isOneOf(withoutSign(text), {".inf", ".Inf", ".INF"}); }
bool isNaN(std::string_view text) { return isOneOf(text, {".nan", ".NaN", ".NAN"}); }

// [-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?
bool isDecimalReal(std::string_view text) {
    std::string_view rest = withoutSign(text);
    std::size_t i = 0;
    auto digitsFrom = [&](std::size_t start) {
        std::size_t end = start;
        while (end < rest.size() && isDigit(rest[end])) ++end;
        return end;
    };
    if (i < rest.size() && rest[i] == '.') {
        std::size_t end = digitsFrom(i + 1);
        if (end == i + 1) return false;
        i = end;
    } else {
        std::size_t end = digitsFrom(i);
        if (end == i) return false;
        i = end;
        if (i < rest.size() && rest[i] == '.') i = digitsFrom(i + 1);
    }
    if (i < rest.size() && (rest[i] == 'e' || rest[i] == 'E')) {
        std::size_t start = i + 1;
        if (start < rest.size() && (rest[start] == '+' || rest[start] == '-')) ++start;
        std::size_t end = digitsFrom(start);
        if (end == start) return false;
        i = end;
    }
    return i == rest.size();
}

bool isYAML11Word(std::string_view text) {
    return isOneOf(text, {"y", "Y", "yes", "Yes", "YES", "n", "N", "no", "No", "NO", "on", "On", "ON", "off",
                          "Off", "OFF", "<<", "="});
}

// YAML 1.1 reads numbers with "_", sexagesimal times and dates, all of which
// begin like a number; such text is quoted rather than enumerated.
bool beginsLikeANumber(std::string_view text) {
    if (text.empty()) return false;
    if (isDigit(text[0])) return true;
    if (text.size() < 2) return false;
    bool signOrDot = text[0] == '+' || text[0] == '-' || text[0] == '.';
    return signOrDot && (isDigit(text[1]) || text[1] == '.');
}

std::optional<std::int64_t> integerFromChars(std::string_view digits, int base) {
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

}  // namespace

ScalarType resolvePlainScalar(std::string_view text) {
    if (isNullWord(text)) return ScalarType::null;
    if (parseBoolean(text)) return ScalarType::boolean;
    if (isDecimalInteger(text) || isOctalInteger(text) || isHexInteger(text)) return ScalarType::integer;
    if (isDecimalReal(text) || isInfinity(text) || isNaN(text)) return ScalarType::real;
    return ScalarType::text;
}

bool textNeedsQuotes(std::string_view text) {
    return resolvePlainScalar(text) != ScalarType::text || isYAML11Word(text) || beginsLikeANumber(text);
}

std::optional<bool> parseBoolean(std::string_view text) {
    if (isOneOf(text, {"true", "True", "TRUE"})) return true;
    if (isOneOf(text, {"false", "False", "FALSE"})) return false;
    return std::nullopt;
}

std::optional<std::int64_t> parseInteger(std::string_view text) {
    if (isOctalInteger(text)) return integerFromChars(text.substr(2), 8);
    if (isHexInteger(text)) return integerFromChars(text.substr(2), 16);
    if (!isDecimalInteger(text)) return std::nullopt;
    // from_chars takes a leading "-" but not a "+".
    if (text[0] == '+') text.remove_prefix(1);
    return integerFromChars(text, 10);
}

std::optional<double> parseReal(std::string_view text) {
    if (isNaN(text)) return std::numeric_limits<double>::quiet_NaN();
    if (isInfinity(text)) {
        return text[0] == '-' ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    if (isOctalInteger(text) || isHexInteger(text)) {
        auto integer = parseInteger(text);
        if (!integer) return std::nullopt;
        return static_cast<double>(*integer);
    }
    if (!isDecimalReal(text)) return std::nullopt;
    if (text[0] == '+') text.remove_prefix(1);
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string formatInteger(std::int64_t value) { return fmt::format("{}", value); }

std::string formatReal(double value) {
    if (std::isnan(value)) return ".nan";
    if (std::isinf(value)) return value < 0 ? "-.inf" : ".inf";
    std::string text = fmt::format("{}", value);
    if (text.find_first_of(".eE") == std::string::npos) text += ".0";
    return text;
}

}  // namespace platform::yaml

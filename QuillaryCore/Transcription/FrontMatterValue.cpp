#include "QuillaryCore/Transcription/FrontMatterValue.hpp"

#include <fmt/format.h>

#include "Platform/Unicode/Characters.hpp"
#include "Platform/YAML/ScalarResolution.hpp"

namespace quillary::FrontMatterValue {
namespace {

constexpr std::string_view kIndicators = "-?:,[]{}#&*!|>'\"%@`";

// Characters YAML treats as line breaks or will not take unescaped. A tab is
// fine inside a scalar.
bool needsEscape(char32_t c) {
    return (c < 0x20 && c != U'\t') || c == 0x7F || (c >= 0x80 && c <= 0x9F) || c == 0x2028 || c == 0x2029 || c == 0xFEFF;
}

void appendEscaped(std::string& out, char32_t c) {
    switch (c) {
        case U'\\': out += "\\\\"; return;
        case U'"': out += "\\\""; return;
        case U'\n': out += "\\n"; return;
        case U'\r': out += "\\r"; return;
        case 0x85: out += "\\N"; return;
        case 0x2028: out += "\\L"; return;
        case 0x2029: out += "\\P"; return;
        default: break;
    }
    if (needsEscape(c)) {
        out += c <= 0xFF ? fmt::format("\\x{:02X}", static_cast<unsigned>(c)) : fmt::format("\\u{:04X}", static_cast<unsigned>(c));
        return;
    }
    platform::unicode::appendUTF8(out, c);
}

bool isPlainSafe(std::string_view value) {
    // Null, booleans, numbers and dates (the empty text included).
    if (platform::yaml::textNeedsQuotes(value)) return false;
    char first = value.front();
    if (kIndicators.find(first) != std::string_view::npos) {
        // "-x", "?x" and ":x" start plain scalars; the others never do.
        bool startsPlain = (first == '-' || first == '?' || first == ':') && value.size() > 1 && value[1] != ' ' &&
                           value[1] != '\t';
        if (!startsPlain) return false;
    }
    if (value.front() == ' ' || value.front() == '\t' || value.back() == ' ' || value.back() == '\t') return false;
    if (value.back() == ':') return false;
    if (value.find(": ") != std::string_view::npos || value.find(":\t") != std::string_view::npos) return false;
    if (value.find(" #") != std::string_view::npos || value.find("\t#") != std::string_view::npos) return false;
    for (char32_t c : platform::unicode::scalars(value)) {
        if (needsEscape(c)) return false;
    }
    return true;
}

std::optional<char32_t> hexValue(std::string_view digits) {
    char32_t value = 0;
    for (char d : digits) {
        value <<= 4;
        if (d >= '0' && d <= '9') value |= static_cast<char32_t>(d - '0');
        else if (d >= 'a' && d <= 'f') value |= static_cast<char32_t>(d - 'a' + 10);
        else if (d >= 'A' && d <= 'F') value |= static_cast<char32_t>(d - 'A' + 10);
        else return std::nullopt;
    }
    return value;
}

std::optional<std::string> readQuoted(std::string_view written) {
    std::string out;
    for (size_t i = 1; i < written.size(); ++i) {
        char c = written[i];
        if (c == '"') return i + 1 == written.size() ? std::optional(out) : std::nullopt;
        if (c != '\\') {
            out.push_back(c);
            continue;
        }
        if (++i >= written.size()) return std::nullopt;
        char escape = written[i];
        size_t hexDigits = escape == 'x' ? 2 : escape == 'u' ? 4 : escape == 'U' ? 8 : 0;
        if (hexDigits > 0) {
            if (i + hexDigits >= written.size()) return std::nullopt;
            auto scalar = hexValue(written.substr(i + 1, hexDigits));
            if (!scalar) return std::nullopt;
            platform::unicode::appendUTF8(out, *scalar);
            i += hexDigits;
            continue;
        }
        switch (escape) {
            case '\\': out += '\\'; break;
            case '"': out += '"'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case '0': out += '\0'; break;
            case 'N': out += "\u0085"; break;
            case 'L': out += "\u2028"; break;
            case 'P': out += "\u2029"; break;
            default: return std::nullopt;
        }
    }
    return std::nullopt;
}

// Other YAML writers (and people editing a file) use single quotes, where
// only a doubled quote stands for a quote.
std::optional<std::string> readSingleQuoted(std::string_view written) {
    std::string out;
    for (size_t i = 1; i < written.size(); ++i) {
        if (written[i] != '\'') {
            out.push_back(written[i]);
            continue;
        }
        if (i + 1 == written.size()) return out;
        if (written[++i] != '\'') return std::nullopt;
        out.push_back('\'');
    }
    return std::nullopt;
}

}  // namespace

std::string quoted(std::string_view value) {
    std::string out = "\"";
    for (char32_t c : platform::unicode::scalars(value)) appendEscaped(out, c);
    out += '"';
    return out;
}

std::string plainOrQuoted(std::string_view value) {
    return isPlainSafe(value) ? std::string(value) : quoted(value);
}

std::string text(const Scalar& value) {
    if (const auto* number = std::get_if<std::int64_t>(&value)) return platform::yaml::formatInteger(*number);
    return std::get<std::string>(value);
}

std::string plainOrQuotedScalar(const Scalar& value) {
    if (std::holds_alternative<std::int64_t>(value)) return text(value);
    return plainOrQuoted(std::get<std::string>(value));
}

std::optional<std::string> read(std::string_view written) {
    if (written.starts_with('"')) return readQuoted(written);
    if (written.starts_with('\'')) return readSingleQuoted(written);
    return std::string(written);
}

}  // namespace quillary::FrontMatterValue

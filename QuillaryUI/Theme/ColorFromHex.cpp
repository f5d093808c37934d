#include "QuillaryUI/Theme/ColorFromHex.hpp"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillary::ui {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmedBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

std::optional<double> wholeNumber(std::string_view piece) {
    double value = 0;
    auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    if (error != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
    return value;
}

QColor fromRGBA(std::string_view text) {
    // The last character goes whatever it is, as the closing parenthesis would.
    std::string_view inner = text.substr(5, text.size() > 5 ? text.size() - 6 : 0);
    std::vector<double> values;
    while (true) {
        size_t comma = inner.find(',');
        std::string_view piece = trimmedBlanks(inner.substr(0, comma));
        if (!inner.substr(0, comma).empty()) {
            std::optional<double> value = wholeNumber(piece);
            if (!value) return QColor::fromRgbF(0, 0, 0, 0);
            values.push_back(*value);
        }
        if (comma == std::string_view::npos) break;
        inner.remove_prefix(comma + 1);
    }
    if (values.size() != 4) return QColor::fromRgbF(0, 0, 0, 0);
    return QColor::fromRgbF(float(values[0] / 255), float(values[1] / 255), float(values[2] / 255),
                            float(values[3]));
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Reads as a hexadecimal scanner does: leading white space, an optional
// "0x", then digits up to the first other character; no digit reads as 0.
std::uint64_t scannedHex(std::string_view text) {
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) ++at;
    if (text.size() - at > 2 && text[at] == '0' && (text[at + 1] | 0x20) == 'x' && isHexDigit(text[at + 2])) at += 2;
    std::uint64_t value = 0;
    for (; at < text.size() && isHexDigit(text[at]); ++at) {
        char c = text[at];
        int digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        value = (value << 4) | std::uint64_t(digit);
    }
    return value;
}

QColor fromHex(std::string_view text) {
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    std::uint64_t number = scannedHex(text);
    if (text.size() == 8) {
        return QColor::fromRgbF(float(((number >> 24) & 0xff) / 255.0), float(((number >> 16) & 0xff) / 255.0),
                                float(((number >> 8) & 0xff) / 255.0), float((number & 0xff) / 255.0));
    }
    return QColor::fromRgbF(float(((number >> 16) & 0xff) / 255.0), float(((number >> 8) & 0xff) / 255.0),
                            float((number & 0xff) / 255.0), 1.0f);
}

}  // namespace

QColor colorFromHex(std::string_view text) {
    text = trimmedBlanks(text);
    if (text.starts_with("rgba(")) return fromRGBA(text);
    return fromHex(text);
}

}  // namespace quillary::ui

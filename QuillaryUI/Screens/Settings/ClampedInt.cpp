#include "QuillaryUI/Screens/Settings/ClampedInt.hpp"

#include <algorithm>
#include <charconv>
#include <optional>

#include "Platform/Unicode/Whitespace.hpp"

namespace quillary::ui {
namespace {

std::optional<std::int64_t> decimal(std::string_view text) {
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // from_chars takes a minus but no plus.
    if (text.front() == '+') text.remove_prefix(1);
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::int64_t clampedInt(std::string_view text, std::int64_t lower, std::int64_t upper, std::int64_t fallback) {
    const std::string trimmed = platform::unicode::trimmingWhitespaceAndNewlines(text);
    if (trimmed.empty()) return fallback;
    const std::optional<std::int64_t> value = decimal(trimmed);
    if (!value) return fallback;
    return std::clamp(*value, lower, upper);
}

}  // namespace quillary::ui

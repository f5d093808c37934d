#include "QuillaryCore/Text/WholeNumber.hpp"

#include <charconv>
#include <system_error>

namespace quillary {

std::optional<std::int64_t> parseWholeNumber(std::string_view text) {
    // from_chars takes a "-" but not a "+".
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
}

}  // namespace quillary

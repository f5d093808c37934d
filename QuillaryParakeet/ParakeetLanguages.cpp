#include "QuillaryParakeet/ParakeetLanguages.hpp"

#include "Platform/Unicode/CaseMapping.hpp"
#include "Platform/Unicode/Whitespace.hpp"

namespace quillary::parakeet::ParakeetLanguages {

const std::set<std::string>& supported() {
    static const std::set<std::string> codes{"bg", "hr", "cs", "da", "nl", "en", "et", "fi", "fr", "de", "el", "hu", "it",
                                             "lv", "lt", "mt", "pl", "pt", "ro", "sk", "sl", "es", "sv", "ru", "uk"};
    return codes;
}

std::optional<std::string> normalize(const std::optional<std::string>& code) {
    if (!code) return std::nullopt;
    const std::string trimmed = platform::unicode::trimmingWhitespace(*code);
    std::size_t start = 0;
    while (start < trimmed.size()) {
        std::size_t end = trimmed.find('-', start);
        if (end == std::string::npos) end = trimmed.size();
        if (end > start) return platform::unicode::lowercased(std::string_view(trimmed).substr(start, end - start));
        start = end + 1;
    }
    return std::nullopt;
}

bool supports(const std::optional<std::string>& code) {
    const std::optional<std::string> base = normalize(code);
    return base && supported().contains(*base);
}

}  // namespace quillary::parakeet::ParakeetLanguages

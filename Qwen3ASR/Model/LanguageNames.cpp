#include "Qwen3ASR/Model/LanguageNames.hpp"

#include <cctype>

#include "Platform/Unicode/LocaleNames.hpp"

namespace qwen3asr::LanguageNames {

namespace {

// The primary subtag of a language code: two or three ASCII letters before "-" or "_".
std::string primaryCode(const std::string& language) {
    const std::size_t end = language.find_first_of("-_");
    const std::string code = language.substr(0, end);
    if (code.size() < 2 || code.size() > 3) return {};
    for (unsigned char c : code)
        if (!std::isalpha(c)) return {};
    std::string lower;
    for (unsigned char c : code) lower.push_back(static_cast<char>(std::tolower(c)));
    return lower;
}

}  // namespace

std::string modelLanguageName(const std::string& language) {
    const std::string code = primaryCode(language);
    if (code.empty()) return language;
    std::optional<std::string> name = platform::unicode::languageDisplayName(code, "en");
    if (!name || *name == code) return language;
    return *name;
}

}  // namespace qwen3asr::LanguageNames

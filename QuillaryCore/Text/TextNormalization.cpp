#include "QuillaryCore/Text/TextNormalization.hpp"

#include <algorithm>
#include <array>

#include "Platform/Unicode/CaseMapping.hpp"
#include "Platform/Unicode/Characters.hpp"
#include "Platform/Unicode/Normalization.hpp"

namespace quillary::TextNormalization {
namespace {

namespace unicode = platform::unicode;

constexpr std::string_view kForbiddenFilenameCharacters = "/\\:*?\"<>|";
constexpr std::array<std::string_view, 11> kFillerWords = {"reupload", "re",  "upload", "und", "and", "the",
                                                           "der",      "die", "das",    "a",   "an"};

bool isAsciiSlugCharacter(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

bool isSafePathCharacter(std::string_view character) {
    if (character.size() != 1) return false;
    char c = character[0];
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// The fixed set of the file-name rules, narrower than Unicode's White_Space.
bool isFilenameWhitespace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F) || c == 0x20 || c == 0x85 || c == 0xA0 ||
           c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

bool isTitleWordScalar(char32_t c) {
    return unicode::isLetterScalar(c) || unicode::isNumberScalar(c) || unicode::isConnectorScalar(c);
}

std::u32string collapseDoubleDots(const std::u32string& text) {
    std::u32string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == U'.' && i + 1 < text.size() && text[i + 1] == U'.') {
            out.push_back(U'.');
            ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

std::u32string collapseWhitespaceRuns(const std::u32string& text) {
    std::u32string out;
    bool inRun = false;
    for (char32_t c : text) {
        if (isFilenameWhitespace(c)) {
            if (!inRun) out.push_back(U' ');
            inRun = true;
        } else {
            out.push_back(c);
            inRun = false;
        }
    }
    return out;
}

std::u32string trimBlanksAndDots(const std::u32string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && (text[begin] == U' ' || text[begin] == U'.')) ++begin;
    while (end > begin && (text[end - 1] == U' ' || text[end - 1] == U'.')) --end;
    return text.substr(begin, end - begin);
}

// The longest prefix of whole scalars that fits in maxBytes of UTF-8.
std::u32string prefixWithinBytes(const std::u32string& text, int maxBytes) {
    std::u32string out;
    size_t used = 0;
    for (char32_t c : text) {
        std::string encoded;
        unicode::appendUTF8(encoded, c);
        if (maxBytes < 1 || used + encoded.size() > static_cast<size_t>(maxBytes)) break;
        used += encoded.size();
        out.push_back(c);
    }
    while (!out.empty() && isFilenameWhitespace(out.back())) out.pop_back();
    return out;
}

}  // namespace

std::string slugify(std::string_view text) {
    std::string ascii;
    for (char32_t c : unicode::scalars(unicode::nfkd(text))) {
        if (c < 0x80) ascii.push_back(static_cast<char>(c));
    }
    std::string slug;
    bool pendingDash = false;
    for (char c : unicode::lowercased(ascii)) {
        if (isAsciiSlugCharacter(c)) {
            if (pendingDash && !slug.empty()) slug.push_back('-');
            pendingDash = false;
            slug.push_back(c);
        } else {
            pendingDash = true;
        }
    }
    return slug.empty() ? "show" : slug;
}

std::string safePathSegment(std::string_view text) {
    std::string out;
    for (const std::string& character : unicode::graphemeClusters(text)) {
        if (isSafePathCharacter(character)) out += character;
    }
    return out.empty() ? "_" : out;
}

std::string sanitizeFilename(std::string_view text, int maxBytes) {
    if (text.empty()) return "_";
    std::u32string kept;
    for (char32_t c : unicode::scalars(unicode::nfc(text))) {
        bool forbidden = c < 0x80 && kForbiddenFilenameCharacters.find(static_cast<char>(c)) != std::string_view::npos;
        bool control = c < 0x20 || c == 0x7F;
        if (!forbidden && !control) kept.push_back(c);
    }
    std::u32string name = trimBlanksAndDots(collapseWhitespaceRuns(collapseDoubleDots(kept)));
    if (name.empty()) return "_";
    if (unicode::utf8(name).size() > static_cast<size_t>(std::max(maxBytes, 0))) name = prefixWithinBytes(name, maxBytes);
    return name.empty() ? "_" : unicode::utf8(name);
}

std::string normalizeTitle(std::string_view text) {
    std::string key;
    std::u32string word;
    auto finishWord = [&] {
        if (word.empty()) return;
        std::string encoded = unicode::utf8(word);
        word.clear();
        if (std::find(kFillerWords.begin(), kFillerWords.end(), encoded) != kFillerWords.end()) return;
        if (!key.empty()) key.push_back(' ');
        key += encoded;
    };
    for (char32_t c : unicode::scalars(unicode::lowercased(text))) {
        if (isTitleWordScalar(c)) {
            word.push_back(c);
        } else {
            finishWord();
        }
    }
    finishWord();
    return key;
}

}  // namespace quillary::TextNormalization
